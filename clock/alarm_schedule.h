#pragma once

#include <optional>
#include <vector>

#include "core/alarm_settings.h"
#include "core/local_time.h"

namespace tockwell {

// The seconds at which the alarm rings: each second that the tick's own rule (IsAlarmSecond)
// takes for the alarm's. A time of day that a clock change skips
// never shows, so it never rings; one that a change repeats shows twice and rings at each showing.
class AlarmSchedule {
 public:
  AlarmSchedule(const LocalCalendar& calendar, const AlarmSettings& settings,
                const LocalTimeFields& time_of_day);

  // The first such second after `after`; nothing while the alarm is off or no day is allowed.
  std::optional<TimePoint> NextAfter(TimePoint after) const;
  // The latest such second from `first` to `last`, both included.
  std::optional<TimePoint> LatestWithin(TimePoint first, TimePoint last) const;

 private:
  // The alarm's seconds on the local date of `day`, earliest first: none, one, or two.
  std::vector<TimePoint> SecondsOn(const LocalDateTime& day) const;
  bool Rings() const;

  const LocalCalendar& calendar_;
  const AlarmSettings& settings_;
  LocalTimeFields time_of_day_;
};

}  // namespace tockwell
