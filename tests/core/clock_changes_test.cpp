/*
 * Checks how a wall-clock date and time becomes an instant where a zone changes its offset. The
 * table test sets a zone, looks each local time up through the system calendar, and compares the
 * kind of result and the instant with a value worked out in UTC. A skipped time is read with the
 * offset from before the gap, and a repeated one means its first showing. The second test covers
 * the date arithmetic alone, which needs no zone.
 */
#include "core/clock_changes.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/time_zone_guard.h"

// The zones' rules are the POSIX C library's, read from TZ; Windows takes its zone from the system.
#ifndef _WIN32
namespace tockwell::testing {
namespace {

using Kind = LocalInstant::Kind;

// Gives the seconds since 1970-01-01 00:00 UTC without the C library or any zone, so the expected
// values do not depend on the calendar under test. Utc(1970, 1, 2, 1, 0) is 86400 + 3600 = 90000.
TimePoint Utc(int year, unsigned month, unsigned day, int hour, int minute, int second = 0) {
  const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                   std::chrono::day{day}};
  return date.time_since_epoch() / std::chrono::seconds(1) + hour * 3600 + minute * 60 + second;
}

// Daylight time from 02:00 to 05:00 of one day: two changes in a day, an hour skipped at 02:00
// and an hour repeated at 04:00.
constexpr const char* kTwoChangesADay = "XST-1XDT,M3.5.0/2,M3.5.0/5";

// Prague's clock skips 02:30 on 2027-03-28: winter's +1 makes it 01:30 UTC, which the clock shows
// as 03:30. On 2026-10-25 02:30 comes twice, and summer's +2 gives the earlier instant, 00:30 UTC.
// Lord Howe's gap is half an hour, so 02:15 at +10:30 falls on 15:45 UTC of the day before.
TEST(ClockChangesTest, EachLocalTimeFallsWhereTheCalendarStandardsPutIt) {
  const struct {
    const char* name;
    const char* zone;
    LocalDateTime local;
    Kind kind;
    TimePoint instant;
  } rows[] = {
      {"an ordinary time",
       "Europe/Prague",
       {2026, 12, 14, 7, 30, 0},
       Kind::kOnce,
       Utc(2026, 12, 14, 6, 30)},
      {"skipped: moved forward by the hour",
       "Europe/Prague",
       {2027, 3, 28, 2, 30, 0},
       Kind::kSkipped,
       Utc(2027, 3, 28, 1, 30)},
      {"skipped: the gap's first second",
       "Europe/Prague",
       {2027, 3, 28, 2, 0, 0},
       Kind::kSkipped,
       Utc(2027, 3, 28, 1, 0)},
      {"the second before the gap",
       "Europe/Prague",
       {2027, 3, 28, 1, 59, 59},
       Kind::kOnce,
       Utc(2027, 3, 28, 0, 59, 59)},
      {"the first second after the gap",
       "Europe/Prague",
       {2027, 3, 28, 3, 0, 0},
       Kind::kOnce,
       Utc(2027, 3, 28, 1, 0)},
      {"repeated: its first showing",
       "Europe/Prague",
       {2026, 10, 25, 2, 30, 0},
       Kind::kRepeated,
       Utc(2026, 10, 25, 0, 30)},
      {"repeated: the fold's first second",
       "Europe/Prague",
       {2026, 10, 25, 2, 0, 0},
       Kind::kRepeated,
       Utc(2026, 10, 25, 0, 0)},
      {"the first second after the fold",
       "Europe/Prague",
       {2026, 10, 25, 3, 0, 0},
       Kind::kOnce,
       Utc(2026, 10, 25, 2, 0)},
      {"New York's skipped hour",
       "America/New_York",
       {2027, 3, 14, 2, 30, 0},
       Kind::kSkipped,
       Utc(2027, 3, 14, 7, 30)},
      {"a two-hour gap",
       "Antarctica/Troll",
       {2025, 3, 30, 1, 30, 0},
       Kind::kSkipped,
       Utc(2025, 3, 30, 1, 30)},
      {"a two-hour fold, first showing",
       "Antarctica/Troll",
       {2025, 10, 26, 2, 0, 0},
       Kind::kRepeated,
       Utc(2025, 10, 26, 0, 0)},
      {"a half-hour gap",
       "Australia/Lord_Howe",
       {2026, 10, 4, 2, 15, 0},
       Kind::kSkipped,
       Utc(2026, 10, 3, 15, 45)},
      {"a half-hour fold",
       "Australia/Lord_Howe",
       {2027, 4, 4, 1, 45, 0},
       Kind::kRepeated,
       Utc(2027, 4, 3, 14, 45)},
      {"a quarter-hour zone",
       "Asia/Kathmandu",
       {2027, 1, 4, 6, 0, 0},
       Kind::kOnce,
       Utc(2027, 1, 4, 0, 15)},
      {"the day before a skipped day",
       "Pacific/Apia",
       {2011, 12, 29, 23, 30, 0},
       Kind::kOnce,
       Utc(2011, 12, 30, 9, 30)},
      {"a skipped day", "Pacific/Apia", {2011, 12, 30, 7, 0, 0}, Kind::kDateSkipped, 0},
      {"the day after a skipped day",
       "Pacific/Apia",
       {2011, 12, 31, 7, 0, 0},
       Kind::kOnce,
       Utc(2011, 12, 30, 17, 0)},
      {"two changes a day: the skipped hour",
       kTwoChangesADay,
       {2027, 3, 28, 2, 30, 0},
       Kind::kSkipped,
       Utc(2027, 3, 28, 1, 30)},
      {"two changes a day: between them",
       kTwoChangesADay,
       {2027, 3, 28, 3, 30, 0},
       Kind::kOnce,
       Utc(2027, 3, 28, 1, 30)},
      {"two changes a day: the repeated hour",
       kTwoChangesADay,
       {2027, 3, 28, 4, 30, 0},
       Kind::kRepeated,
       Utc(2027, 3, 28, 2, 30)},
      {"a day beyond its month's end counts on",
       "Europe/Prague",
       {2026, 12, 32, 7, 30, 0},
       Kind::kOnce,
       Utc(2027, 1, 1, 6, 30)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The row's zone has to be in place before the calendar is made and asked.
    const TimeZoneGuard zone(row.zone);
    const SystemCalendar calendar;
    const std::optional<LocalInstant> found = FindLocalInstant(calendar, row.local);
    // The next lines read through found, so an empty result must end the test here.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->kind, row.kind);
    // A date the zone left out has no instant to compare; the 0 in that row is only a filler.
    if (row.kind != Kind::kDateSkipped) {
      EXPECT_EQ(found->instant, row.instant);
    }
  }
}

TEST(ClockChangesTest, CivilDatesCountAcrossMonthsYearsAndTheEpoch) {
  EXPECT_EQ(CivilSeconds({1970, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(CivilSeconds({2027, 1, 4, 6, 30, 15}), Utc(2027, 1, 4, 6, 30, 15));
  // Day 0 is the day before the first, and 2028 is a leap year, so March 0 is February 29.
  EXPECT_EQ(CivilSeconds({2028, 3, 0, 0, 0, 0}), Utc(2028, 2, 29, 0, 0)) << "day 0";
  EXPECT_EQ(CivilSeconds({1969, 12, 31, 23, 59, 59}), -1);
  EXPECT_EQ(CivilWeekday({2027, 1, 4}), 1) << "a Monday";
  // 1969-12-28 is four days before the epoch's Thursday, so the weekday is 4 - 4 = 0.
  EXPECT_EQ(CivilWeekday({1969, 12, 28}), 0) << "a Sunday before the epoch";
  EXPECT_EQ(CivilWeekday({2027, 1, 0}), 4) << "2026-12-31, a Thursday";
}

}  // namespace
}  // namespace tockwell::testing
#endif
