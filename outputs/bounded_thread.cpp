#include "outputs/bounded_thread.h"

#include <system_error>
#include <utility>

namespace tockwell {

bool BoundedThread::Start(std::function<void()> body) {
  auto ending = std::make_shared<Ending>();
  try {
    thread_ = std::thread([ending, body = std::move(body)]() mutable {
      body();
      // What the body held goes before the owner hears of the end, which may be the owner's
      // last moment.
      body = nullptr;
      const std::lock_guard lock(ending->mutex);
      ending->ended = true;
      ending->changed.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  ending_ = std::move(ending);
  return true;
}

bool BoundedThread::Finish(std::chrono::milliseconds patience) {
  if (!thread_.joinable()) {
    return true;
  }
  bool ended = false;
  {
    std::unique_lock lock(ending_->mutex);
    ended = ending_->changed.wait_for(lock, patience, [this] { return ending_->ended; });
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  ending_.reset();
  return ended;
}

}  // namespace tockwell
