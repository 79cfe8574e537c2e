#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "clock/awake_hold.h"
#include "clock/wake_timer.h"
#include "core/local_time.h"

namespace tockwell {

// Keeps the system's start request and awake hold in step with the alarm. The system is asked
// only when what the clock needs changes; following the same next ring again costs nothing. The
// request stays with the system when this ends: the clock's close is not the alarm's end.
class WakeRequests {
 public:
  WakeRequests(std::unique_ptr<WakeTimer> timer, std::unique_ptr<AwakeHold> hold,
               std::chrono::seconds lead);
  ~WakeRequests();
  WakeRequests(const WakeRequests&) = delete;
  WakeRequests& operator=(const WakeRequests&) = delete;

  // The next ring, or nothing: asks for a start `lead` before it (at `now` when it is nearer than
  // that, so that a clock closed in that minute still rings), replaces an earlier request when it
  // moved, withdraws it when there is none. The first call always tells the system: a request of
  // an earlier clock may stand.
  void Follow(std::optional<SystemStart> next_ring, TimePoint now);
  // The next report of the system is told even when the ring did not move: the user has just
  // switched the alarm on and must learn whether the computer will be woken.
  void AnnounceNextAnswer();
  // Once per tick: holds the computer awake from the wake instant until the ring, and says why
  // the system refused a wake: to the user who has just switched the alarm on, and when its
  // answer turns from armed to refused; once for each.
  std::optional<std::u16string> Tick(TimePoint now);
  // The computer and its screen stay on while the alarm rings.
  void Ringing(bool ringing);
  // Lets go of the awake hold, as at the clock's close; the start request stays.
  void Release();
  // Whether the system will start the clock for its next ring after the clock has closed.
  bool HeldBeyondTheClock() const;

 private:
  void Hold(AwakeHold::Level level);

  std::unique_ptr<WakeTimer> timer_;
  std::unique_ptr<AwakeHold> hold_;
  std::chrono::seconds lead_;
  std::optional<SystemStart> armed_ring_;
  bool told_ = false;
  bool announce_ = false;
  std::optional<WakeTimer::Outcome> last_answer_;
  bool rearm_ = false;
  bool ringing_ = false;
  AwakeHold::Level held_ = AwakeHold::Level::kNone;
};

}  // namespace tockwell
