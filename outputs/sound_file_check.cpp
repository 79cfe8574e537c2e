#include "outputs/sound_file_check.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

namespace tockwell {
namespace {

using namespace std::chrono_literals;

// The check's thread has taken no new check when it is joined before the next one starts, or
// at the end: it is only returning.
constexpr auto kEndingWait = 100ms;

std::optional<CheckedFile> CheckFile(const SoundFileOpener& open_file, const std::string& path) {
  std::optional<SoundFile> sound = open_file(path);
  if (!sound || !sound->file) {
    return std::nullopt;
  }
  std::string head(kHeadBytes, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), sound->file.get()));
  const DecoderChoice decoder = ChooseDecoder(path, head);
  if ((!decoder.streamed && sound->size > kWholeFileDecoderLimit) ||
      std::fseek(sound->file.get(), 0, SEEK_SET) != 0) {
    return std::nullopt;
  }
  return CheckedFile{std::move(*sound), decoder};
}

}  // namespace

// What the player's thread and the check's thread share. Invariants: `running` while the
// check's thread runs checks, and then it takes each `next` in turn; `result` is only ever the
// awaited check's.
struct SoundFileCheck::Queue {
  struct Next {
    std::uint64_t number = 0;
    std::string path;
  };

  explicit Queue(SoundFileOpener opener) : open_file(std::move(opener)) {}

  // On the check's thread, until no check waits.
  void RunAll() {
    for (;;) {
      std::unique_lock lock(mutex);
      if (!next) {
        running = false;
        return;
      }
      const Next check = std::move(*next);
      next.reset();
      lock.unlock();
      std::optional<CheckedFile> checked = CheckFile(open_file, check.path);
      lock.lock();
      if (awaited == check.number) {
        result.emplace(std::move(checked));
        answered.notify_all();
      }
      // A file that nobody waits for any more is closed here, outside the lock.
      lock.unlock();
    }
  }

  const SoundFileOpener open_file;
  std::mutex mutex;
  std::condition_variable_any answered;
  std::uint64_t begun = 0;
  // The check whose result is wanted; 0 for none.
  std::uint64_t awaited = 0;
  std::optional<std::optional<CheckedFile>> result;
  bool running = false;
  std::optional<Next> next;
};

SoundFileCheck::SoundFileCheck(SoundFileOpener open_file)
    : queue_(std::make_shared<Queue>(std::move(open_file))) {}

SoundFileCheck::~SoundFileCheck() {
  Drop();
  thread_.Finish(kEndingWait);
}

void SoundFileCheck::Begin(std::string path) {
  {
    const std::lock_guard lock(queue_->mutex);
    const std::uint64_t number = ++queue_->begun;
    queue_->awaited = number;
    queue_->result.reset();
    queue_->next = Queue::Next{number, std::move(path)};
    if (queue_->running) {
      return;
    }
    queue_->running = true;
  }
  thread_.Finish(kEndingWait);
  if (!thread_.Start([queue = queue_] { queue->RunAll(); })) {
    const std::lock_guard lock(queue_->mutex);
    queue_->running = false;
    queue_->next.reset();
    queue_->result.emplace(std::nullopt);
  }
}

std::optional<CheckedFile> SoundFileCheck::Await(std::chrono::steady_clock::time_point give_up,
                                                 std::stop_token cancel) {
  std::unique_lock lock(queue_->mutex);
  queue_->answered.wait_until(lock, cancel, give_up, [this] { return queue_->result.has_value(); });
  queue_->awaited = 0;
  queue_->next.reset();
  std::optional<CheckedFile> checked;
  if (queue_->result) {
    checked = std::move(*queue_->result);
  }
  queue_->result.reset();
  return checked;
}

void SoundFileCheck::Drop() {
  const std::lock_guard lock(queue_->mutex);
  queue_->awaited = 0;
  queue_->next.reset();
  queue_->result.reset();
}

}  // namespace tockwell
