#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/local_time.h"

namespace tockwell {

// What the system starts a closed clock for: the alarm's own ring, or the ring that a snooze left
// pending, and the instant that ring is due. The start request carries it on the program's command
// line, so that a started clock never has to guess a snooze from an instant that does not match.
struct SystemStart {
  enum class Ring { kAlarm, kSnooze };
  Ring ring = Ring::kAlarm;
  TimePoint ring_at = 0;

  friend bool operator==(const SystemStart&, const SystemStart&) = default;
};

inline constexpr std::string_view kAlarmOption = "--alarm";
inline constexpr std::string_view kSnoozeOption = "--snooze";
// The instants a command line may carry: from 1970 to the end of the year 9999, so that no sum
// with them overflows and every one converts to a date.
inline constexpr TimePoint kLatestStartInstant = 253'402'300'799;

// "--alarm=<ring_at>" or "--snooze=<ring_at>", the instant in decimal seconds since the epoch.
std::string SystemStartArgument(const SystemStart& start);

// The instant of an option's value: decimal digits only, within the range above; nothing for any
// other text.
std::optional<TimePoint> StartInstantOf(std::string_view digits);

}  // namespace tockwell
