#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "clock/output_loudness.h"
#include "platform/system/output_control.h"

namespace tockwell {

struct OutputLoudnessRequests;

// The output loudness of a system reached through an OutputControl, asked from a thread of its
// own so that Raise and Restore return at once. The thread and the connection exist only from a
// Raise until the Restore after it has been carried out: a clock that waits holds neither. Each
// call replaces the one before, so a Restore that comes before the thread got to the Raise asks
// nothing at all, and a Raise while raised puts the output back before it raises it anew. A step
// that the system refuses is one line on standard error.
class ThreadedOutputLoudness final : public OutputLoudness {
 public:
  // What the clock's close waits for a raised output to be put back, as long as for the bus's
  // last calls: a server that answers does it in milliseconds.
  static constexpr std::chrono::milliseconds kCloseWait{500};

  explicit ThreadedOutputLoudness(OutputControlFactory connect,
                                  std::chrono::milliseconds close_wait = kCloseWait);
  // Restores a raised output, waiting at most `close_wait`; a system still busy then is left to
  // the thread, which ends by itself.
  ~ThreadedOutputLoudness() override;
  ThreadedOutputLoudness(const ThreadedOutputLoudness&) = delete;
  ThreadedOutputLoudness& operator=(const ThreadedOutputLoudness&) = delete;

  void Raise(double level) override;
  void Restore() override;

 private:
  void Ask(std::optional<double> wanted);

  // Shared with the thread, which may outlive this.
  std::shared_ptr<OutputLoudnessRequests> requests_;
  std::chrono::milliseconds close_wait_;
};

}  // namespace tockwell
