/*
 * Finds the instants at which the alarm rings by trying one local date at a time. RingOn settles a
 * single date and keeps its answer; NextAfter walks forward through it and LatestWithin back.
 * Calendar and settings are held by reference, so both must outlive the schedule.
 */
#include "clock/alarm_schedule.h"

#include <algorithm>

#include "core/clock_changes.h"

namespace tockwell {
namespace {

// Two weeks and a day meet every weekday, even past a skipped date.
constexpr int kDaysSearched = 15;

}  // namespace

AlarmSchedule::AlarmSchedule(const LocalCalendar& calendar, const AlarmSettings& settings,
                             const LocalTimeFields& time_of_day, std::optional<TimePoint> skipped)
    : calendar_(calendar), settings_(settings), time_of_day_(time_of_day), skipped_(skipped) {}

bool AlarmSchedule::Rings() const {
  return settings_.alarm_on == 1 && time_of_day_.hour >= 0 &&
         std::find(settings_.days.begin(), settings_.days.end(), 1) != settings_.days.end();
}

// With Sunday as 0, (0 + 6) % 7 gives 6, the last entry of days; Monday, 1, gives 0.
std::optional<TimePoint> AlarmSchedule::RingOn(const LocalDateTime& date) const {
  // days is Monday first; the weekday counts from Sunday.
  if (!Rings() || settings_.days[(CivilWeekday(date) + 6) % 7] != 1) {
    return std::nullopt;
  }
  // Midnight is the key, so the time of day in `date` never makes a second entry.
  const TimePoint day = CivilSeconds({date.year, date.month, date.day, 0, 0, 0});
  for (const auto& [found_day, ring] : rings_found_) {
    if (found_day == day) {
      return ring;
    }
  }
  const std::optional<LocalInstant> found =
      FindLocalInstant(calendar_, {date.year, date.month, date.day, time_of_day_.hour,
                                   time_of_day_.minute, time_of_day_.second});
  std::optional<TimePoint> ring;
  if (found && found->kind != LocalInstant::Kind::kDateSkipped && found->instant != skipped_) {
    ring = found->instant;
  }
  // A date without a ring is kept too, which spares a second search.
  rings_found_.emplace_back(day, ring);
  return ring;
}

std::optional<TimePoint> AlarmSchedule::NextAfter(TimePoint after) const {
  const std::optional<LocalDateTime> today = calendar_.DateTimeOf(after);
  if (!Rings() || !today) {
    return std::nullopt;
  }
  // From yesterday: a ring that a change moved forward may come after midnight.
  for (int ahead = -1; ahead < kDaysSearched; ++ahead) {
    // The day may leave its month, as 31 + 1 = 32 or 1 - 1 = 0; the date functions must carry it
    // over.
    const std::optional<TimePoint> ring = RingOn({today->year, today->month, today->day + ahead});
    if (ring && *ring > after) {
      return ring;
    }
  }
  return std::nullopt;
}

std::optional<TimePoint> AlarmSchedule::LatestWithin(TimePoint first, TimePoint last) const {
  const std::optional<LocalDateTime> last_day = calendar_.DateTimeOf(last);
  if (!Rings() || !last_day || first > last) {
    return std::nullopt;
  }
  for (int back = 0; back < kDaysSearched; ++back) {
    const std::optional<TimePoint> ring =
        RingOn({last_day->year, last_day->month, last_day->day - back});
    if (!ring || *ring > last) {
      continue;
    }
    if (*ring >= first) {
      return ring;
    }
    // Going back, later tries only give earlier rings. With a daily 07:00 ring and `last` at
    // Tuesday 06:00, Tuesday is passed over and Monday's ring decides.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tockwell
