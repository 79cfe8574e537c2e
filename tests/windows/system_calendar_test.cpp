#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/local_time.h"

// Runs with the process started in Europe/Prague (TZ on the Unix side, which Wine turns into
// the Windows time zone): the way Windows users have it, with no TZ for the C runtime.
namespace tockwell {
namespace {

class SystemZone : public ::testing::Test {
 protected:
  void SetUp() override {
    _putenv_s("TZ", "");
    _tzset();
  }
};

TEST_F(SystemZone, LocalFieldsFollowEachInstantsDaylightSavingRule) {
  struct Case {
    TimePoint instant;
    LocalTimeFields expected;
  };
  const Case cases[] = {
      {1774745999, {1, 59, 59, 0}},  // the last second of winter time
      {1774746000, {3, 0, 0, 0}},
      {1792889999, {2, 59, 59, 0}},  // 02:00..02:59 happens twice
      {1792890000, {2, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.instant));
    EXPECT_EQ(LocalTimeFieldsOf(c.instant), c.expected);
  }
}

TEST_F(SystemZone, AlarmTimeBuiltInWinterKeepsItsTimeOfDayAcrossTheChange) {
  SystemCalendar calendar;
  auto winter = calendar.ToTimePoint({2026, 3, 28, 7, 30, 0});
  auto summer = calendar.ToTimePoint({2026, 3, 30, 7, 30, 0});
  ASSERT_TRUE(winter && summer);
  EXPECT_EQ(*summer - *winter, 2 * 24 * 3600 - 3600);
  EXPECT_EQ(calendar.FieldsOf(*summer), (LocalTimeFields{7, 30, 0, 1}));
}

}  // namespace
}  // namespace tockwell
