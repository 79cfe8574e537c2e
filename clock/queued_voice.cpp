#include "clock/queued_voice.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "core/blocking_call.h"
#include "core/text.h"
#include "core/tockwell_error.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;

// The thread's own work between two calls into the service (a sentence worded, a language
// chosen) takes microseconds: past the service's chance to answer, the close waits this long more
// for the thread to be in a call, where it is left. One still outside any marked call by then is
// in a wait nobody marked; it is left all the same, and stops at its next mark.
constexpr auto kBetweenCalls = 250ms;

}  // namespace

// Held by the thread too, so that a thread left behind never outlives what it uses. It is the
// thread's watch of its calls into the service: once left behind, the thread stops in the next
// mark, before or after a call, for good.
struct QueuedVoice::Shared final : BlockingCallWatch {
  void Entering() override {
    std::unique_lock lock(mutex);
    StayIfLeftBehind(lock);
    ++calls_under_way;
    changed.notify_all();
  }
  void Returned() override {
    std::unique_lock lock(mutex);
    StayIfLeftBehind(lock);
    --calls_under_way;
  }
  // The owner has gone, and the process may be running its exit-time destructors: the thread
  // reaches for nothing more, neither the library nor the translator, until the process ends.
  void StayIfLeftBehind(std::unique_lock<std::mutex>& lock) {
    if (left_behind) {
      never.wait(lock, [] { return false; });
    }
  }
  bool Quitting() {
    const std::lock_guard lock(mutex);
    return quit;
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable changed;
  std::condition_variable never;
  Connect connect;
  std::optional<Sentence> sentence;
  std::string language{kEnglish};
  std::optional<std::u16string> failure;
  int calls_under_way = 0;
  bool quit = false;
  bool finished = false;
  bool left_behind = false;
  std::thread thread;
};

namespace {

// Runs on the voice's thread: the connection and every call into the service happen here.
template <typename Shared>
void Serve(const std::shared_ptr<Shared>& shared) {
  const WatchedBlockingCalls watched(*shared);
  std::unique_ptr<HourVoice> voice;
  const auto connect = [&] {
    try {
      voice = shared->connect();
      const std::string language = voice ? voice->Language() : std::string(kEnglish);
      const std::lock_guard lock(shared->mutex);
      shared->language = language;
      return std::optional<std::u16string>();
    } catch (const TockwellError& error) {
      return std::optional<std::u16string>(FromUtf8(error.what()));
    }
  };
  // A failure of this first connection is told only when an hour is due, by the next one.
  connect();

  std::unique_lock lock(shared->mutex);
  while (true) {
    shared->wake.wait(lock, [&] { return shared->quit || shared->sentence.has_value(); });
    if (shared->quit) {
      break;
    }
    const Sentence sentence = *std::exchange(shared->sentence, std::nullopt);
    lock.unlock();
    // A connection that went away since the last text (the service restarted) is made again
    // once, and the text tried on it, before the failure counts; a close meanwhile ends it.
    std::optional<std::u16string> failure;
    for (int attempt = 0; attempt < 2 && !shared->Quitting(); ++attempt) {
      if (!voice) {
        failure = connect();
        if (!voice) {
          break;
        }
      }
      try {
        voice->Speak(sentence(voice->Language()));
        failure.reset();
        break;
      } catch (const TockwellError& error) {
        failure = FromUtf8(error.what());
        voice.reset();
      }
    }
    lock.lock();
    if (failure) {
      shared->failure = std::move(failure);
    }
  }
  // Left behind by now, the thread must not let go of the voice: that calls into the library.
  shared->StayIfLeftBehind(lock);
  lock.unlock();
  voice.reset();
  lock.lock();
  shared->finished = true;
  shared->changed.notify_all();
}

}  // namespace

QueuedVoice::QueuedVoice(Connect connect, std::chrono::milliseconds shutdown_wait)
    : shared_(std::make_shared<Shared>()), shutdown_wait_(shutdown_wait) {
  shared_->connect = std::move(connect);
  shared_->thread = std::thread([shared = shared_] { Serve(shared); });
}

QueuedVoice::~QueuedVoice() {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  shared.quit = true;
  shared.wake.notify_all();
  if (!shared.changed.wait_for(lock, shutdown_wait_, [&] { return shared.finished; })) {
    shared.changed.wait_for(lock, kBetweenCalls,
                            [&] { return shared.finished || shared.calls_under_way > 0; });
  }
  const bool finished = shared.finished;
  shared.left_behind = !finished;
  lock.unlock();
  if (finished) {
    shared.thread.join();
  } else {
    shared.thread.detach();
  }
}

void QueuedVoice::Speak(const std::u16string& text) {
  Say([text](const std::string&) { return text; });
}

void QueuedVoice::Say(const Sentence& sentence) {
  const std::lock_guard lock(shared_->mutex);
  shared_->sentence = sentence;
  shared_->wake.notify_all();
}

std::string QueuedVoice::Language() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->language;
}

std::optional<std::u16string> QueuedVoice::TakeFailure() {
  const std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->failure, std::nullopt);
}

}  // namespace tockwell
