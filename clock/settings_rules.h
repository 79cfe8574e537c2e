#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/local_time.h"

namespace tockwell {

// Check box states, numbered as the boxes show them: cleared, ticked, undetermined.
inline constexpr std::int32_t kLowestCheckState = 0;
inline constexpr std::int32_t kHighestCheckState = 2;

// A stored flag outside the three check states is cleared in place, so the dialog shows it
// cleared and hands back 0 on OK.
std::int32_t CheckStateOf(std::int32_t& flag);

// A time point whose local time of day is the one given: on the date of `time_point`, or a
// neighbouring one where a clock change skips that time there, so that the time picked is the
// time kept whatever day it is picked on; nothing when the conversions fail.
std::optional<TimePoint> WithTimeOfDay(TimePoint time_point, int hour, int minute, int second,
                                       const LocalCalendar& calendar);

// The rule of the OK button: an alarm that is on needs a sound file that is more than blanks.
// The path itself is handed back untrimmed; the trim serves only this test.
bool SoundFileMissing(std::int32_t alarm_on, std::u16string sound_file);

}  // namespace tockwell
