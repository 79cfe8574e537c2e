#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/local_time.h"
#include "core/system_start.h"

namespace tockwell {

// A ring's time as the menu and the tooltip name it, in the user's language: HH:MM, or HH:MM:SS
// when its seconds are not 0.
std::u16string ShortRingTime(const LocalTimeFields& at);
// The same after the weekday's abbreviation: "Mon 06:30".
std::u16string RingDayAndTime(const LocalTimeFields& at);

// Why the alarm rings when it does, or why it does not, for the time display's tooltip.
struct NextRingState {
  // The next ring, its local time, and whether it is a snoozed one.
  std::optional<LocalTimeFields> at;
  bool snoozed = false;
  bool alarm_on = false;
};
std::u16string NextRingDescription(const NextRingState& state);

// The ring that stopped by itself after `minutes` unanswered; `due` the second it was due.
std::u16string UnansweredRingMessage(const LocalTimeFields& due, std::uint32_t minutes);

}  // namespace tockwell
