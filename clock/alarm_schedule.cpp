#include "clock/alarm_schedule.h"

#include <algorithm>
#include <iterator>

#include "core/clock_tick.h"

namespace tockwell {
namespace {

// A week and a day meet every weekday once, whichever part of today is left.
constexpr int kDaysSearched = 8;

// How far the two showings of a repeated time lie apart, or a conversion's pick from the second
// it was asked for: an hour, or half an hour where the change is half an hour.
constexpr TimePoint kClockChangeShifts[] = {-3600, -1800, 0, 1800, 3600};

}  // namespace

AlarmSchedule::AlarmSchedule(const LocalCalendar& calendar, const AlarmSettings& settings,
                             const LocalTimeFields& time_of_day)
    : calendar_(calendar), settings_(settings), time_of_day_(time_of_day) {}

bool AlarmSchedule::Rings() const {
  return settings_.alarm_on == 1 && time_of_day_.hour >= 0;
}

std::vector<TimePoint> AlarmSchedule::SecondsOn(const LocalDateTime& day) const {
  std::vector<TimePoint> seconds;
  const std::optional<TimePoint> converted = calendar_.ToTimePoint(
      {day.year, day.month, day.day, time_of_day_.hour, time_of_day_.minute, time_of_day_.second});
  if (!converted) {
    return seconds;
  }
  // The conversion picks one showing of a repeated time, and some second near a skipped one:
  // the seconds around it that show the alarm's time of day are the ones that ring.
  for (const TimePoint shift : kClockChangeShifts) {
    const TimePoint candidate = *converted + shift;
    if (IsAlarmSecond(calendar_.FieldsOf(candidate), time_of_day_, settings_)) {
      seconds.push_back(candidate);
    }
  }
  return seconds;
}

std::optional<TimePoint> AlarmSchedule::NextAfter(TimePoint after) const {
  const std::optional<LocalDateTime> today = calendar_.DateTimeOf(after);
  if (!Rings() || !today) {
    return std::nullopt;
  }
  for (int ahead = 0; ahead < kDaysSearched; ++ahead) {
    const std::vector<TimePoint> seconds =
        SecondsOn({today->year, today->month, today->day + ahead});
    const auto next = std::upper_bound(seconds.begin(), seconds.end(), after);
    if (next != seconds.end()) {
      return *next;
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
    const std::vector<TimePoint> seconds =
        SecondsOn({last_day->year, last_day->month, last_day->day - back});
    const auto after_last = std::upper_bound(seconds.begin(), seconds.end(), last);
    if (after_last != seconds.begin() && *std::prev(after_last) >= first) {
      return *std::prev(after_last);
    }
    if (!seconds.empty() && seconds.front() < first) {
      break;
    }
  }
  return std::nullopt;
}

}  // namespace tockwell
