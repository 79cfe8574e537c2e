#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "local_time.h"

namespace tockwell {

// A request to the system to wake a sleeping computer at one instant. The clock makes it only
// when the instant changes, never on a schedule of its own.
class WakeTimer {
 public:
  enum class Outcome { kArmed, kRefused };
  struct Report {
    Outcome outcome = Outcome::kArmed;
    // Why the system refused, in words for the user; empty when armed.
    std::u16string reason;
  };

  virtual ~WakeTimer() = default;
  // Replaces any earlier request and returns at once; the system may answer later.
  virtual void Arm(TimePoint wake_at) = 0;
  // Withdraws the request; harmless when there is none.
  virtual void Cancel() = 0;
  // How the latest Arm went, once, when the system has answered; asked at every tick.
  virtual std::optional<Report> TakeReport() = 0;
};

using WakeTimerFactory = std::function<std::unique_ptr<WakeTimer>()>;

}  // namespace tockwell
