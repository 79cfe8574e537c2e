#include "core/local_time.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/time_zone_guard.h"

namespace tockwell {
namespace {

using testing::TimeZoneGuard;

struct ZoneCase {
  const char* zone;
  TimePoint instant;
  LocalTimeFields expected;
};

// The Windows C runtime reads no zone names from TZ; tests/windows covers its zone handling.
#ifdef _WIN32
#define SKIP_WITHOUT_ZONE_NAMES() GTEST_SKIP() << "TZ takes no zone names here"
#else
#define SKIP_WITHOUT_ZONE_NAMES() static_cast<void>(0)
#endif

TEST(LocalTimeFieldsOf, FollowsEachInstantsOwnDaylightSavingRule) {
  SKIP_WITHOUT_ZONE_NAMES();
  const ZoneCase rows[] = {
      // Spring forward: the last second of winter time, then summer time.
      {"Europe/Prague", 1774745999, {1, 59, 59, 0}},
      {"Europe/Prague", 1774746000, {3, 0, 0, 0}},
      // Fall back: 02:00..02:59 happens twice.
      {"Europe/Prague", 1792889999, {2, 59, 59, 0}},
      {"Europe/Prague", 1792890000, {2, 0, 0, 0}},
      {"America/New_York", 1772953199, {1, 59, 59, 0}},
      {"America/New_York", 1772953200, {3, 0, 0, 0}},
      {"America/New_York", 1793512800, {1, 0, 0, 0}},
      // A half-hour shift.
      {"Australia/Lord_Howe", 1791041399, {1, 59, 59, 0}},
      {"Australia/Lord_Howe", 1791041400, {2, 30, 0, 0}},
      {"UTC", 0, {0, 0, 0, 4}},  // 1970-01-01 was a Thursday
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " @" + std::to_string(row.instant));
    TimeZoneGuard zone(row.zone);
    EXPECT_EQ(LocalTimeFieldsOf(row.instant), row.expected);
  }
}

TEST(LocalTimeFieldsOf, UnconvertibleInstantGivesMinusOneEverywhere) {
  TimeZoneGuard zone("UTC");
  EXPECT_EQ(LocalTimeFieldsOf(std::numeric_limits<TimePoint>::max()), LocalTimeFields{});
}

TEST(SystemCalendar, AlarmTimeBuiltInWinterKeepsItsTimeOfDayAcrossTheChange) {
  SKIP_WITHOUT_ZONE_NAMES();
  TimeZoneGuard zone("Europe/Prague");
  SystemCalendar calendar;
  auto winter = calendar.ToTimePoint({2026, 3, 28, 7, 30, 0});
  ASSERT_TRUE(winter.has_value());
  EXPECT_EQ(calendar.FieldsOf(*winter), (LocalTimeFields{7, 30, 0, 6}));
  auto summer = calendar.ToTimePoint({2026, 3, 30, 7, 30, 0});
  ASSERT_TRUE(summer.has_value());
  EXPECT_EQ(*summer - *winter, 2 * 24 * 3600 - 3600);
}

}  // namespace
}  // namespace tockwell
