#include "outputs/voice_announcer.h"

#include <libspeechd.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/blocking_call.h"
#include "core/language_choice.h"
#include "core/text.h"
#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"

namespace tockwell {
namespace {

// libspeechd writes to its socket with plain write(): once the service has gone away that
// raises SIGPIPE, which would end the whole program instead of failing one call. The signal
// is blocked on this thread for the call and a SIGPIPE it raised is consumed.
class BrokenPipeGuard {
 public:
  BrokenPipeGuard() {
    sigemptyset(&broken_pipe_);
    sigaddset(&broken_pipe_, SIGPIPE);
    already_pending_ = IsPending();
    pthread_sigmask(SIG_BLOCK, &broken_pipe_, &previous_mask_);
  }
  ~BrokenPipeGuard() {
    if (!already_pending_ && IsPending()) {
      const timespec no_wait{};
      sigtimedwait(&broken_pipe_, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  }
  BrokenPipeGuard(const BrokenPipeGuard&) = delete;
  BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

 private:
  static bool IsPending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t broken_pipe_;
  sigset_t previous_mask_;
  bool already_pending_ = false;
};

// Every call into libspeechd waits for the service's answer, for as long as the service takes:
// each is marked (MarkedCall), and only the call, so that a thread its owner has left behind in
// one never goes on to word its failure.
struct ConnectionCloser {
  void operator()(SPDConnection* connection) const noexcept {
    MarkedCall([connection] { spd_close(connection); });
  }
};
using Connection = std::unique_ptr<SPDConnection, ConnectionCloser>;

struct MallocFree {
  void operator()(char* text) const noexcept { std::free(text); }
};

struct VoicesFree {
  void operator()(SPDVoice** voices) const noexcept { free_spd_voices(voices); }
};

// The languages of the output module's voices, as the service names them ("de", "en-us"), each
// once: espeak-ng lists some thirteen thousand voices in about a hundred languages.
std::vector<std::string> OfferedLanguages(SPDConnection* connection) {
  std::set<std::string> languages;
  {
    const std::unique_ptr<SPDVoice*, VoicesFree> voices(
        MarkedCall([connection] { return spd_list_synthesis_voices(connection); }));
    for (SPDVoice** voice = voices.get(); voice != nullptr && *voice != nullptr; ++voice) {
      if ((*voice)->language != nullptr) {
        languages.emplace((*voice)->language);
      }
    }
  }
  // The list and the service's answer took over a megabyte, which malloc would otherwise keep
  // for as long as the clock runs, all but a few pages unused.
  malloc_trim(0);
  return {languages.begin(), languages.end()};
}

}  // namespace

struct VoiceAnnouncer::Impl {
  Connection connection;
  std::string language{kEnglish};
};

VoiceAnnouncer::VoiceAnnouncer(const std::vector<std::string>& languages)
    : impl_(std::make_unique<Impl>()) {
  BrokenPipeGuard guard;
  char* error = nullptr;
  // Starts the service when it is not running yet.
  impl_->connection.reset(MarkedCall([&error] {
    return spd_open2("tockwell", "announcer", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
  }));
  const std::unique_ptr<char, MallocFree> error_text(error);
  if (!impl_->connection) {
    throw TockwellError(kResultFail,
                        error_text ? FormatUtf8(Tr(u"Speech Dispatcher is not available: %s"),
                                                {std::string(error_text.get())})
                                   : TrUtf8(u"Speech Dispatcher is not available: no connection"));
  }
  SPDConnection* connection = impl_->connection.get();
  if (MarkedCall([connection] { return spd_set_data_mode(connection, SPD_DATA_TEXT); }) != 0) {
    throw TockwellError(kResultFail, TrUtf8(u"Speech Dispatcher does not accept plain text."));
  }
  // The service's own default language may be any: the sentence and the voice must agree, and
  // English is what every sentence can be said in. An English user needs no look at the voices.
  std::optional<LanguageMatch> match;
  if (!languages.empty()) {
    std::vector<std::string> wanted = languages;
    wanted.emplace_back(kEnglish);
    match = ChooseLanguage(wanted, OfferedLanguages(connection));
  }
  const auto set_language = [connection](const std::string& language) {
    return MarkedCall([&] { return spd_set_language(connection, language.c_str()); }) == 0;
  };
  if (match && set_language(match->offered)) {
    impl_->language = match->wanted;
  } else {
    set_language(std::string(kEnglish));
  }
}

const std::string& VoiceAnnouncer::language() const {
  return impl_->language;
}

VoiceAnnouncer::~VoiceAnnouncer() = default;

void VoiceAnnouncer::Speak(const std::u16string& text) {
  if (text.empty()) {
    throw TockwellError(kResultInvalidArgument, TrUtf8(u"There is no text to speak."));
  }
  const std::optional<std::string> utf8 = ToUtf8(text);
  if (!utf8) {
    throw TockwellError(kResultInvalidArgument, TrUtf8(u"The text to speak is not valid UTF-16."));
  }
  SPDConnection* connection = impl_->connection.get();
  BrokenPipeGuard guard;
  // Cancelling first makes the new text cut off whatever is still being said.
  const bool said = MarkedCall([&] {
    return spd_cancel(connection) >= 0 && spd_say(connection, SPD_TEXT, utf8->c_str()) >= 0;
  });
  if (!said) {
    throw TockwellError(kResultFail, TrUtf8(u"Speech Dispatcher could not speak the text."));
  }
}

}  // namespace tockwell
