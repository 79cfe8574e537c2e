#pragma once

#include <optional>

#include "core/local_time.h"

namespace tockwell {

// When the running process started, to the second; nothing when it cannot be known. A
// loaded log-in can take seconds from there to the window's first tick, and an alarm due in
// between must still ring.
std::optional<TimePoint> ProcessStartInstant();

}  // namespace tockwell
