#include "platform/system/threaded_output_loudness.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/system/output_loudness_worker.h"

namespace tockwell {

struct OutputLoudnessRequests {
  explicit OutputLoudnessRequests(OutputControlFactory connect) : connect(std::move(connect)) {}

  const OutputControlFactory connect;
  std::mutex mutex;
  // A new call, and the thread's end.
  std::condition_variable changed;
  // The latest call: a Raise's level, or nothing after a Restore.
  std::optional<double> wanted;
  // Counts the calls, by which the thread tells a new one from one it has carried out.
  std::uint64_t calls = 0;
  bool thread_running = false;
};

namespace {

void Run(const std::shared_ptr<OutputLoudnessRequests>& requests) {
  OutputLoudnessWorker worker(requests->connect);
  // The thread starts for a call it has not carried out, which is never the first count.
  std::uint64_t carried_out = 0;
  std::unique_lock lock(requests->mutex);
  for (;;) {
    if (carried_out != requests->calls) {
      const std::optional<double> wanted = requests->wanted;
      carried_out = requests->calls;
      lock.unlock();
      worker.Follow(wanted);
      lock.lock();
    } else if (worker.raised()) {
      requests->changed.wait(lock);
    } else if (worker.connected()) {
      lock.unlock();
      worker.Disconnect();
      lock.lock();
    } else {
      requests->thread_running = false;
      requests->changed.notify_all();
      return;
    }
  }
}

}  // namespace

ThreadedOutputLoudness::ThreadedOutputLoudness(OutputControlFactory connect,
                                               std::chrono::milliseconds close_wait)
    : requests_(std::make_shared<OutputLoudnessRequests>(std::move(connect))),
      close_wait_(close_wait) {}

ThreadedOutputLoudness::~ThreadedOutputLoudness() {
  Ask(std::nullopt);
  std::unique_lock lock(requests_->mutex);
  requests_->changed.wait_for(lock, close_wait_, [this] { return !requests_->thread_running; });
}

void ThreadedOutputLoudness::Raise(double level) {
  Ask(level);
}

void ThreadedOutputLoudness::Restore() {
  Ask(std::nullopt);
}

void ThreadedOutputLoudness::Ask(std::optional<double> wanted) {
  const std::lock_guard lock(requests_->mutex);
  requests_->wanted = wanted;
  ++requests_->calls;
  if (requests_->thread_running) {
    requests_->changed.notify_all();
    return;
  }
  // Without a thread nothing is raised, so a Restore has nothing to do.
  if (!wanted) {
    return;
  }
  try {
    std::thread([requests = requests_] { Run(requests); }).detach();
    requests_->thread_running = true;
  } catch (const std::system_error& error) {
    ReportLoudnessFailure("was not raised for the alarm", error.what());
  }
}

}  // namespace tockwell
