#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tockwell {

// A thread whose owner waits for it only so long. A sound server or a file system that does not
// answer can hold a thread in a call that nothing interrupts; such a thread is left to end by
// itself, so what it runs must own, shared, everything it touches.
class BoundedThread {
 public:
  BoundedThread() = default;
  ~BoundedThread() { Finish(std::chrono::milliseconds(0)); }
  BoundedThread(const BoundedThread&) = delete;
  BoundedThread& operator=(const BoundedThread&) = delete;

  // Runs `body` on a new thread; false when the system gives no thread. Only while none runs.
  bool Start(std::function<void()> body);
  bool started() const { return thread_.joinable(); }
  // Waits up to `patience` for the body to return and joins the thread, or else leaves it to
  // end by itself. Whether it ended; true when none was started.
  bool Finish(std::chrono::milliseconds patience);

 private:
  struct Ending {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
  };

  std::shared_ptr<Ending> ending_;
  std::thread thread_;
};

}  // namespace tockwell
