#include "clock/queued_voice.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "core/text.h"
#include "core/tockwell_error.h"

namespace tockwell {

// Held by the thread too, so that a thread left behind never outlives what it uses.
struct QueuedVoice::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished_changed;
  Connect connect;
  std::optional<Sentence> sentence;
  std::string language{kEnglish};
  std::optional<std::u16string> failure;
  bool quit = false;
  bool finished = false;
  std::thread thread;
};

namespace {

// Runs on the voice's thread: the connection and every call into the service happen here.
template <typename Shared>
void Serve(const std::shared_ptr<Shared>& shared) {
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
    // once, and the text tried on it, before the failure counts.
    std::optional<std::u16string> failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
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
  lock.unlock();
  voice.reset();
  lock.lock();
  shared->finished = true;
  shared->finished_changed.notify_all();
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
  const bool finished =
      shared.finished_changed.wait_for(lock, shutdown_wait_, [&] { return shared.finished; });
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
