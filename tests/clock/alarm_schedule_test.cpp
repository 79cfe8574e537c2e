/*
 * Checks at which UTC second an alarm set in local time rings, above all on nights when the zone's
 * clocks jump. Each row goes through Check, which sets the zone, builds a schedule and asks it one
 * of two questions: the next ring after a moment, or the latest ring within a span. The last test
 * ties the two answers together by feeding the first into the second.
 */
#include "clock/alarm_schedule.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "tests/support/fixed_calendar.h"
#include "tests/support/time_zone_guard.h"

// The zones' rules are the POSIX C library's, read from TZ; Windows takes its zone from the system.
#ifndef _WIN32
namespace tockwell::testing {
namespace {

constexpr std::array<std::int32_t, 7> kEveryDay{1, 1, 1, 1, 1, 1, 1};
// The list starts on Monday: the rows expect a ring on 14 December 2026, which is a Monday. Sunday
// is therefore the last entry and Friday the fifth.
constexpr std::array<std::int32_t, 7> kMondays{1, 0, 0, 0, 0, 0, 0};

// Counts seconds since 1970 without using any time zone, so the expected values do not depend on
// TZ. For example, 2 January 1970 01:00 gives 86400 + 3600 = 90000.
TimePoint Utc(int year, unsigned month, unsigned day, int hour, int minute, int second = 0) {
  const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                   std::chrono::day{day}};
  return date.time_since_epoch() / std::chrono::seconds(1) + hour * 3600 + minute * 60 + second;
}

// Both questions the clock asks of the alarm's seconds: when it rings next (the wake request),
// and the latest second it should have rung in a span it did not see (a late ring).
struct Row {
  const char* name;
  const char* zone;
  LocalTimeFields alarm;  // the weekday is not read
  std::array<std::int32_t, 7> days;
  TimePoint from;               // the next ring after it, or the span's first second
  std::optional<TimePoint> to;  // the span's last second; nothing asks for the next ring
  std::optional<TimePoint> expected;
};

void Check(const Row& row) {
  SCOPED_TRACE(row.name);
  const TimeZoneGuard zone(row.zone);
  // The same fixed date serves every row, even those set in 2011 or 2027: the answers must follow
  // from the row's own moments, not from the calendar's present time.
  const FixedCalendar calendar({2026, 12, 14, 9, 0, 0});
  AlarmSettings settings;
  settings.alarm_on = 1;
  settings.days = row.days;
  const AlarmSchedule schedule(calendar, settings, row.alarm);
  // NextAfter is strict, so a ring at exactly row.from is already past, while LatestWithin
  // includes the span's last second. Both return nullopt when no ring qualifies.
  EXPECT_EQ(row.to ? schedule.LatestWithin(row.from, *row.to) : schedule.NextAfter(row.from),
            row.expected);
}

const LocalTimeFields kHalfPastTwo{2, 30, 0, -1};
const LocalTimeFields kHalfPastSeven{7, 30, 0, -1};
// Stands in the rows' "to" column, where the missing end of the span makes Check ask for the next
// ring.
const std::nullopt_t kNext = std::nullopt;

// Two rules hold in both questions. A time that shows twice rings at its first showing only. A
// time that is skipped rings at the instant it would have had under the offset before the jump:
// 02:30 in Prague, read as UTC+1, is 01:30 UTC, when the clocks there show 03:30. The weekday
// checked is that of the day the alarm was set for.
TEST(AlarmScheduleTest, NextRingAndLatestMissedRingAgreeAcrossClockChanges) {
  // Prague goes back from 03:00 CEST to 02:00 CET on 2026-10-25: 02:30 shows at 00:30 and at
  // 01:30 UTC. It skips from 02:00 CET to 03:00 CEST on 2027-03-28: 02:30 never shows.
  const TimePoint first_showing = Utc(2026, 10, 25, 0, 30);
  const TimePoint second_showing = Utc(2026, 10, 25, 1, 30);
  // Expected values are local times turned into UTC by hand. Prague's 07:30 is 06:30 UTC in
  // winter. Lord Howe goes back half an hour, from UTC+11 to UTC+10:30, so 01:45 shows at 14:45
  // and again at 15:15 UTC, and only the first rings. Apia went from UTC-10 to UTC+14 and had no
  // 30 December 2011: after the 29th, the next 07:00 is on the 31st, at 17:00 UTC on the 30th.
  const Row rows[] = {
      {"next: later today", "Europe/Prague", kHalfPastSeven, kMondays, Utc(2026, 12, 14, 6, 0),
       kNext, Utc(2026, 12, 14, 6, 30)},
      {"next: its own second is behind it", "Europe/Prague", kHalfPastSeven, kMondays,
       Utc(2026, 12, 14, 6, 30), kNext, Utc(2026, 12, 21, 6, 30)},
      {"next: no day allowed",
       "Europe/Prague",
       kHalfPastSeven,
       {},
       Utc(2026, 12, 14, 6, 0),
       kNext,
       std::nullopt},
      {"next: across the autumn change", "Europe/Prague", kHalfPastSeven, kMondays,
       Utc(2026, 10, 24, 10, 0), kNext, Utc(2026, 10, 26, 6, 30)},
      {"next: a repeated time, its first showing", "Europe/Prague", kHalfPastTwo, kEveryDay,
       Utc(2026, 10, 24, 10, 0), kNext, first_showing},
      {"next: a repeated time, between its showings: the next day", "Europe/Prague", kHalfPastTwo,
       kEveryDay, first_showing, kNext, Utc(2026, 10, 26, 1, 30)},
      {"next: a skipped time, moved forward by the change", "Europe/Prague", kHalfPastTwo,
       kEveryDay, Utc(2027, 3, 27, 10, 0), kNext, Utc(2027, 3, 28, 1, 30)},
      {"next: New York's skipped hour", "America/New_York", kHalfPastTwo, kEveryDay,
       Utc(2027, 3, 13, 12, 0), kNext, Utc(2027, 3, 14, 7, 30)},
      {"next: a skipped time on a Sunday only rings on that Sunday",
       "Europe/Prague",
       kHalfPastTwo,
       {0, 0, 0, 0, 0, 0, 1},
       Utc(2027, 3, 27, 10, 0),
       kNext,
       Utc(2027, 3, 28, 1, 30)},
      {"next: Troll's two-hour gap",
       "Antarctica/Troll",
       {1, 30, 0, -1},
       kEveryDay,
       Utc(2025, 3, 29, 12, 0),
       kNext,
       Utc(2025, 3, 30, 1, 30)},
      {"next: Troll's two-hour fold, between its showings",
       "Antarctica/Troll",
       {2, 0, 0, -1},
       kEveryDay,
       Utc(2025, 10, 26, 0, 0),
       kNext,
       Utc(2025, 10, 27, 2, 0)},
      {"next: past Apia's skipped day",
       "Pacific/Apia",
       {7, 0, 0, -1},
       kEveryDay,
       Utc(2011, 12, 29, 18, 0),
       kNext,
       Utc(2011, 12, 30, 17, 0)},
      {"next: Apia's skipped Friday, the Friday after",
       "Pacific/Apia",
       {7, 0, 0, -1},
       {0, 0, 0, 0, 1, 0, 0},
       Utc(2011, 12, 29, 18, 0),
       kNext,
       Utc(2012, 1, 5, 17, 0)},
      {"next: Lord Howe's repeated half hour",
       "Australia/Lord_Howe",
       {1, 45, 0, -1},
       kEveryDay,
       Utc(2027, 4, 3, 14, 0),
       kNext,
       Utc(2027, 4, 3, 14, 45)},
      {"next: Lord Howe's half hour, after its first showing: the next day",
       "Australia/Lord_Howe",
       {1, 45, 0, -1},
       kEveryDay,
       Utc(2027, 4, 3, 14, 45),
       kNext,
       Utc(2027, 4, 4, 15, 15)},

      {"missed: a span with the alarm's second", "Europe/Prague", kHalfPastSeven, kMondays,
       Utc(2026, 12, 14, 6, 29, 59), Utc(2026, 12, 14, 6, 30, 1), Utc(2026, 12, 14, 6, 30)},
      {"missed: a span that ends just before it", "Europe/Prague", kHalfPastSeven, kMondays,
       Utc(2026, 12, 14, 6, 0), Utc(2026, 12, 14, 6, 29, 59), std::nullopt},
      {"missed: a day not allowed", "Europe/Prague", kHalfPastSeven, kMondays,
       Utc(2026, 12, 13, 6, 0), Utc(2026, 12, 13, 7, 0), std::nullopt},
      {"missed: overnight, the latest of two days", "Europe/Prague", kHalfPastSeven, kEveryDay,
       Utc(2026, 12, 13, 0, 0), Utc(2026, 12, 14, 8, 0), Utc(2026, 12, 14, 6, 30)},
      {"missed: a repeated time, its first showing alone", "Europe/Prague", kHalfPastTwo, kEveryDay,
       first_showing - 5, first_showing + 5, first_showing},
      {"missed: a repeated time's second showing does not ring", "Europe/Prague", kHalfPastTwo,
       kEveryDay, second_showing - 5, second_showing + 5, std::nullopt},
      {"missed: a repeated time, both showings: the first", "Europe/Prague", kHalfPastTwo,
       kEveryDay, first_showing - 5, second_showing + 5, first_showing},
      {"missed: a skipped time, at its moved instant", "Europe/Prague", kHalfPastTwo, kEveryDay,
       Utc(2027, 3, 28, 0, 0), Utc(2027, 3, 28, 2, 0), Utc(2027, 3, 28, 1, 30)},
      {"missed: New York's skipped hour, at its moved instant", "America/New_York", kHalfPastTwo,
       kEveryDay, Utc(2027, 3, 14, 6, 0), Utc(2027, 3, 14, 8, 0), Utc(2027, 3, 14, 7, 30)},
      {"missed: nothing on Apia's skipped day",
       "Pacific/Apia",
       {7, 0, 0, -1},
       kEveryDay,
       Utc(2011, 12, 30, 10, 0),
       Utc(2011, 12, 30, 16, 59, 59),
       std::nullopt},
      {"missed: Lord Howe's repeated half hour, its first showing alone",
       "Australia/Lord_Howe",
       {1, 45, 0, -1},
       kEveryDay,
       Utc(2027, 4, 3, 14, 40),
       Utc(2027, 4, 3, 14, 50),
       Utc(2027, 4, 3, 14, 45)},
  };
  for (const Row& row : rows) {
    Check(row);
  }
}

// Whatever the night, the latest missed second of the span up to the next ring is that ring.
TEST(AlarmScheduleTest, TheNextRingIsTheLatestMissedOneOnceItsSecondIsBehind) {
  const TimeZoneGuard zone("Europe/Prague");
  const FixedCalendar calendar({2026, 10, 24, 9, 0, 0});
  AlarmSettings settings;
  settings.alarm_on = 1;
  settings.days = kEveryDay;
  const AlarmSchedule schedule(calendar, settings, kHalfPastTwo);
  // Steps through the night in ten minutes, from 22:00 to 02:50 UTC, so the starts fall before the
  // first showing of 02:30, exactly on it at 00:30, between the showings, on the second at 01:30
  // and after it.
  for (TimePoint from = Utc(2026, 10, 24, 22, 0); from < Utc(2026, 10, 25, 3, 0); from += 600) {
    SCOPED_TRACE(from);
    const std::optional<TimePoint> next = schedule.NextAfter(from);
    ASSERT_TRUE(next);
    // The span opens one second after from because NextAfter excludes from itself. From 00:20, the
    // next ring is 00:30, and the span 00:20:01 to 00:30 must give 00:30 back.
    EXPECT_EQ(schedule.LatestWithin(from + 1, *next), next);
  }
}

}  // namespace
}  // namespace tockwell::testing
#endif
