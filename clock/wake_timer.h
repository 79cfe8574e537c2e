#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/local_time.h"
#include "core/system_start.h"

namespace tockwell {

// A request to the system to start the clock at one instant, waking the computer where the system
// may. The clock makes it only when the instant changes, never on a schedule of its own. The
// request belongs to the system, not to this object: it outlives the object and the program, so
// that a clock closed, killed or never started after a restart still rings; only Cancel withdraws
// it. A system that cannot keep it beyond the program says so through OutlivesTheClock.
class WakeTimer {
 public:
  enum class Outcome { kArmed, kRefused };
  struct Report {
    Outcome outcome = Outcome::kArmed;
    // Why the system refused, in words for the user; empty when armed.
    std::u16string reason;
  };

  virtual ~WakeTimer() = default;
  // Replaces any earlier request and returns at once; the system may answer later. The clock it
  // starts at `start_at` is told what for.
  virtual void Arm(TimePoint start_at, const SystemStart& start_for) = 0;
  // Withdraws the request, also one left by an earlier clock; harmless when there is none.
  virtual void Cancel() = 0;
  // How the latest Arm went, once, when the system has answered; asked at every tick.
  virtual std::optional<Report> TakeReport() = 0;
  // Whether the latest request still stands once the program has ended.
  virtual bool OutlivesTheClock() const = 0;
};

using WakeTimerFactory = std::function<std::unique_ptr<WakeTimer>()>;

}  // namespace tockwell
