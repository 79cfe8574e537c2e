#include "outputs/alarm_player.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/text.h"
#include "outputs/bounded_thread.h"
#include "outputs/player_requests.h"
#include "outputs/request_loop.h"
#include "outputs/ring_volume.h"

namespace tockwell {
namespace {

// Closing a device can wait for a sound server that does not answer.
constexpr std::chrono::milliseconds kShutdownWait{1000};

}  // namespace

// The player's parts. The requests and the volume are shared with the player's thread, which
// Shutdown may leave behind stuck in the sound library: that thread holds its share of both and
// its own copy of the file opener, owns all else it touches (request_loop.h) but SDL, which stays
// loaded, and so never reaches the player.
struct AlarmPlayer::Shared {
  explicit Shared(SoundFileOpener opener) : open_file(std::move(opener)) {}

  const SoundFileOpener open_file;
  const std::shared_ptr<PlayerRequests> requests = std::make_shared<PlayerRequests>();
  const std::shared_ptr<RingVolume> volume = std::make_shared<RingVolume>();
  // Start and Shutdown, from whichever threads, agree on whether the thread runs.
  std::mutex thread_lock;
  BoundedThread thread;
};

AlarmPlayer::AlarmPlayer(SoundFileOpener open_file)
    : shared_(std::make_shared<Shared>(std::move(open_file))) {}

AlarmPlayer::~AlarmPlayer() {
  Shutdown();
}

void AlarmPlayer::Init() {
  shared_->requests->Init();
}

bool AlarmPlayer::Start(const std::u16string& path) {
  // File names on this system are UTF-8 bytes; an embedded NUL would name another file. A name
  // that names no file rings the tone at once; any other is opened on the player's side.
  const std::optional<std::string> file_name = ToUtf8(path);
  const bool nameable =
      file_name && !file_name->empty() && file_name->find('\0') == std::string::npos;

  Shared& shared = *shared_;
  const std::lock_guard lock(shared.thread_lock);
  if (!shared.requests->Ring(nameable ? *file_name : std::string())) {
    return false;
  }
  // Without a thread, the request stays queued, and the caller hears of no device at its
  // deadline; the next start tries again.
  if (!shared.thread.started()) {
    shared.thread.Start(
        [requests = shared.requests, volume = shared.volume, open_file = shared.open_file] {
          RequestLoop(requests, volume, open_file).Run();
        });
  }
  return true;
}

PlayerStatus AlarmPlayer::Status() const {
  return shared_->requests->Status(std::chrono::steady_clock::now());
}

void AlarmPlayer::SetVolume(double level) noexcept {
  shared_->volume->Set(level);
}

void AlarmPlayer::Stop() {
  shared_->requests->Silence();
}

void AlarmPlayer::Shutdown() {
  Shared& shared = *shared_;
  const std::lock_guard lock(shared.thread_lock);
  shared.requests->Quit();
  shared.thread.Finish(kShutdownWait);
}

}  // namespace tockwell
