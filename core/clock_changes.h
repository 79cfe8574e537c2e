#pragma once

#include <optional>

#include "core/local_time.h"

namespace tockwell {

// Where a local date and time of day falls on the time line of the machine's zone, by the rule
// of the calendar standards (RFC 5545): a time that a clock change repeats is taken at its first
// showing; a time that a change skips is taken with the offset from before the change, that is,
// moved forward by the change (02:30 on the night of 02:00 -> 03:00 becomes 03:30).
struct LocalInstant {
  enum class Kind {
    kOnce,
    kRepeated,
    kSkipped,
    // The zone skipped the whole date (Pacific/Apia skipped 2011-12-30): it has no instant.
    kDateSkipped,
  };
  Kind kind = Kind::kOnce;
  TimePoint instant = 0;  // not for kDateSkipped
};

// The zone's changes are read from the calendar's own conversions, whatever their size or
// number in a day, so long as they lie an hour or more apart and offsets stay within 16 hours of
// UTC (no zone has had changes closer than a week since 1970, nor an offset beyond 14 hours).
// `local` may carry a day beyond its month's end, which counts on into the next. Nothing when the
// calendar cannot convert that far.
std::optional<LocalInstant> FindLocalInstant(const LocalCalendar& calendar,
                                             const LocalDateTime& local);

// Seconds from 1970-01-01 00:00:00 to a date and time of the proleptic Gregorian calendar, as if
// it were UTC; a day or month beyond its range counts on.
TimePoint CivilSeconds(const LocalDateTime& local);
// 0 = Sunday, for the date of `local`.
int CivilWeekday(const LocalDateTime& local);

}  // namespace tockwell
