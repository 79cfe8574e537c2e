#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "core/alarm_settings.h"
#include "core/local_time.h"

namespace tockwell {

// The instants at which the alarm rings: one on each allowed day, at the alarm's time of day by
// the rule of FindLocalInstant (a repeated time at its first showing, a skipped one moved forward
// by the change), none on a day the zone skips, and none at the instant the user chose to skip.
// The tick, the catch-up of unseen seconds, the system's start request and the settings all ask
// this one rule.
class AlarmSchedule {
 public:
  AlarmSchedule(const LocalCalendar& calendar, const AlarmSettings& settings,
                const LocalTimeFields& time_of_day,
                std::optional<TimePoint> skipped = std::nullopt);

  // The ring of the local date of `date` (its time of day is not read); nothing while the alarm
  // is off, on a day not allowed, on a date the zone skips, and when that ring is skipped.
  std::optional<TimePoint> RingOn(const LocalDateTime& date) const;
  // The first ring after `after`; nothing while the alarm is off or no day is allowed.
  std::optional<TimePoint> NextAfter(TimePoint after) const;
  // The latest ring from `first` to `last`, both included.
  std::optional<TimePoint> LatestWithin(TimePoint first, TimePoint last) const;

 private:
  bool Rings() const;

  // The rings of the dates asked so far: a tick asks of the same few days several times.
  mutable std::vector<std::pair<TimePoint, std::optional<TimePoint>>> rings_found_;
  const LocalCalendar& calendar_;
  const AlarmSettings& settings_;
  LocalTimeFields time_of_day_;
  std::optional<TimePoint> skipped_;
};

}  // namespace tockwell
