/*
 * Finds where a local date and time falls on the time line, using only the calendar's conversions
 * from instant to local time. Offsets are sampled across a window around the wanted time, each
 * change is narrowed down by bisection, and the result is a list of stretches of constant offset.
 * The wall time minus a stretch's offset counts only if it lies within that stretch, so the number
 * of hits tells single from repeated times, and no hit leads to the search for a skipped one.
 */
#include "core/clock_changes.h"

#include <vector>

namespace tockwell {
namespace {

constexpr TimePoint kDay = 86400;
constexpr TimePoint kStep = 3600;
constexpr TimePoint kReach = 16 * 3600;

// Days from 1970-01-01 to the first of the month (H. Hinnant's days_from_civil).
TimePoint DaysFromCivil(TimePoint year, TimePoint month) {
  // Months outside 1..12 carry into the year: month 13 becomes January of the next, month 0
  // December of the one before.
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
  if (month <= 0) {
    month += 12;
    year -= 1;
  }
  // Years count from March here, so that a leap day falls at the year's end and cannot shift later
  // months.
  year -= month <= 2 ? 1 : 0;
  const TimePoint era = (year >= 0 ? year : year - 399) / 400;
  const TimePoint year_of_era = year - era * 400;
  const TimePoint day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
  const TimePoint day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// One stretch of the time line with one offset from UTC: [start, end).
struct Stretch {
  TimePoint start;
  TimePoint end;
  TimePoint offset;
};

class OffsetReader {
 public:
  explicit OffsetReader(const LocalCalendar& calendar) : calendar_(calendar) {}
  bool failed() const { return failed_; }

  TimePoint At(TimePoint instant) {
    const std::optional<LocalDateTime> local = calendar_.DateTimeOf(instant);
    if (!local) {
      // Failure is latched and 0 returned, so failed() must be checked before an offset is relied
      // on.
      failed_ = true;
      return 0;
    }
    return CivilSeconds(*local) - instant;
  }

  // The first instant in (from, to] whose offset differs from `offset`, which `to`'s does.
  TimePoint FirstChange(TimePoint from, TimePoint to, TimePoint offset) {
    // Keeps `from` at the old offset and `to` at another, halving the gap until they are adjacent;
    // an hour takes about twelve conversions.
    while (to - from > 1) {
      const TimePoint middle = from + (to - from) / 2;
      if (At(middle) == offset) {
        from = middle;
      } else {
        to = middle;
      }
    }
    return to;
  }

 private:
  const LocalCalendar& calendar_;
  bool failed_ = false;
};

// The stretches that cover [first, last], earliest first.
std::vector<Stretch> StretchesOver(OffsetReader& offsets, TimePoint first, TimePoint last) {
  std::vector<Stretch> stretches;
  TimePoint start = first;
  TimePoint offset = offsets.At(first);
  for (TimePoint sample = first + kStep; sample < last + kStep; sample += kStep) {
    const TimePoint point = sample < last ? sample : last;
    TimePoint at_point = offsets.At(point);
    // Several changes between two samples come out one by one.
    while (at_point != offset && !offsets.failed()) {
      const TimePoint change =
          offsets.FirstChange(start > point - kStep ? start : point - kStep, point, offset);
      stretches.push_back({start, change, offset});
      start = change;
      offset = offsets.At(change);
    }
  }
  stretches.push_back({start, last + 1, offset});
  return stretches;
}

}  // namespace

TimePoint CivilSeconds(const LocalDateTime& local) {
  return (DaysFromCivil(local.year, local.month) + local.day - 1) * kDay + local.hour * 3600 +
         local.minute * 60 + local.second;
}

// Adding 7 keeps dates before 1970 in 0..6: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
int CivilWeekday(const LocalDateTime& local) {
  const TimePoint days = DaysFromCivil(local.year, local.month) + local.day - 1;
  // 1970-01-01 was a Thursday.
  return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

std::optional<LocalInstant> FindLocalInstant(const LocalCalendar& calendar,
                                             const LocalDateTime& local) {
  const TimePoint wall = CivilSeconds(local);
  OffsetReader offsets(calendar);
  const std::vector<Stretch> stretches = StretchesOver(offsets, wall - kReach, wall + kReach);
  if (offsets.failed()) {
    return std::nullopt;
  }
  std::optional<TimePoint> first;
  int showings = 0;
  for (const Stretch& stretch : stretches) {
    // With clocks going back from 03:00 to 02:00 at 01:00 UTC, 02:30 fits twice, as 00:30 and
    // 01:30 UTC; the stretches run forward in time, so the first hit is the earlier.
    const TimePoint candidate = wall - stretch.offset;
    if (candidate >= stretch.start && candidate < stretch.end) {
      first = first ? *first : candidate;
      ++showings;
    }
  }
  if (first) {
    return LocalInstant{showings > 1 ? LocalInstant::Kind::kRepeated : LocalInstant::Kind::kOnce,
                        *first};
  }
  // Skipped: a change moved the clocks forward from before `wall` to after it.
  for (std::size_t at = 1; at < stretches.size(); ++at) {
    const TimePoint change = stretches[at].start;
    const TimePoint before = stretches[at - 1].offset;
    const TimePoint after = stretches[at].offset;
    if (change + before <= wall && wall < change + after) {
      const TimePoint date_start = wall - (wall % kDay + kDay) % kDay;
      // The jump swallows the date only if it reaches from its midnight to the next.
      if (change + before <= date_start && change + after >= date_start + kDay) {
        return LocalInstant{LocalInstant::Kind::kDateSkipped, 0};
      }
      return LocalInstant{LocalInstant::Kind::kSkipped, wall - before};
    }
  }
  return std::nullopt;
}

}  // namespace tockwell
