#pragma once

#include "clock/wake_timer.h"
#include "core/system_start.h"

namespace tockwell::testing {

// The alarm's own ring a minute after a start, as the clock asks the system for one.
inline SystemStart AlarmRingAfter(TimePoint start_at) {
  return SystemStart{SystemStart::Ring::kAlarm, start_at + 60};
}

inline void ArmAlarm(WakeTimer& timer, TimePoint start_at) {
  timer.Arm(start_at, AlarmRingAfter(start_at));
}

}  // namespace tockwell::testing
