// A program whose voice is stuck in its service at the close, and whose service answers only once
// the process runs its exit-time destructors, as a speech service stopped (SIGSTOP) and woken
// (SIGCONT) at that moment would. It ends with status 0 when the voice's thread then reached for
// nothing; the sanitized build also catches a read of the translator that the exit destroyed.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "clock/queued_voice.h"
#include "core/blocking_call.h"
#include "core/translation.h"
#include "tests/support/catalog_image.h"

namespace {

using namespace std::chrono_literals;

struct Service {
  std::mutex mutex;
  std::condition_variable changed;
  bool in_the_call = false;
  bool answers = false;
  bool came_back = false;
};

// Never destroyed: the exit handler and the voice's thread reach it while the process ends.
Service& TheService() {
  static Service* const service = new Service;
  return *service;
}

class StuckVoice final : public tockwell::HourVoice {
 public:
  void Speak(const std::u16string&) override {
    Service& service = TheService();
    {
      const tockwell::BlockingCall call;
      std::unique_lock lock(service.mutex);
      service.in_the_call = true;
      service.changed.notify_all();
      service.changed.wait(lock, [&] { return service.answers; });
    }
    // As the real voices do after a call: the words of its outcome, in the user's language.
    const std::u16string words = tockwell::Tr(u"Settings");
    const std::lock_guard lock(service.mutex);
    service.came_back = !words.empty();
    service.changed.notify_all();
  }
};

// Runs after the translator's destructor: it was registered before the translator was made.
void TheServiceAnswersAsTheProcessEnds() {
  Service& service = TheService();
  std::unique_lock lock(service.mutex);
  service.answers = true;
  service.changed.notify_all();
  // A thread that went on would be back within microseconds.
  if (service.changed.wait_for(lock, 300ms, [&] { return service.came_back; })) {
    std::fputs("the voice's thread came back from its service while the process ended\n", stderr);
    std::_Exit(1);
  }
}

}  // namespace

int main() {
  std::atexit(TheServiceAnswersAsTheProcessEnds);
  // A catalog, so that the translator holds memory that its destructor frees.
  tockwell::SetProcessTranslator(tockwell::Translator::ForLanguages(
      {"de"}, [](const std::string& name) -> std::optional<std::string> {
        if (name != "de") {
          return std::nullopt;
        }
        return tockwell::testing::CatalogImage(
            {{"", tockwell::testing::CatalogHeader("nplurals=2; plural=(n != 1);")},
             {"Settings", "Einstellungen"}});
      }));
  {
    tockwell::QueuedVoice voice([] { return std::make_unique<StuckVoice>(); }, 100ms);
    voice.Speak(u"9 hours.");
    Service& service = TheService();
    std::unique_lock lock(service.mutex);
    if (!service.changed.wait_for(lock, 5s, [&] { return service.in_the_call; })) {
      std::fputs("the voice never called its service\n", stderr);
      return 2;
    }
  }
  return 0;
}
