#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/output_volume.h"

namespace tockwell {

// A connection to the system's sound outputs, made, used and ended on one worker thread. Each call
// waits for the system's answer, for a bounded time, and throws TockwellError with the reason when
// the system refuses, is absent or does not answer in time. An output is named by the system's
// own name for it, which stays the same while the output exists.
class OutputControl {
 public:
  virtual ~OutputControl() = default;
  // False once the system has ended the connection (a sound server restarted): the next step then
  // connects again.
  virtual bool StillConnected() = 0;
  // The output that a stream opened now would play on.
  virtual std::string DefaultOutput() = 0;
  virtual OutputVolume Read(const std::string& output) = 0;
  virtual void SetMute(const std::string& output, bool muted) = 0;
  // As many channels as Read gave.
  virtual void SetChannels(const std::string& output, const std::vector<double>& channels) = 0;
};

// Connects; throws TockwellError when it cannot.
using OutputControlFactory = std::function<std::unique_ptr<OutputControl>()>;

}  // namespace tockwell
