#include "clock/settings_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/fixed_calendar.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell::testing {
namespace {

TEST(SettingsRulesTest, FlagsOutsideTheThreeBoxStatesAreClearedInPlace) {
  struct Row {
    std::int32_t stored;
    std::int32_t shown;
  };
  const Row rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {7, 0}, {-1, 0}, {INT32_MIN, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    std::int32_t flag = row.stored;
    EXPECT_EQ(CheckStateOf(flag), row.shown);
    EXPECT_EQ(flag, row.shown);
  }
}

TEST(SettingsRulesTest, OkWantsASoundFileOnlyWhileTheAlarmIsOn) {
  struct Row {
    const char* name;
    std::int32_t alarm_on;
    std::u16string sound_file;
    bool missing;
  };
  const Row rows[] = {
      {"on, empty", 1, u"", true},
      {"on, spaces and tabs", 1, u" \t  ", true},
      {"on, no-break space and line separator", 1, u"\u00A0\u2028", true},
      {"on, a path with blanks around it", 1, u" a.mp3 ", false},
      {"off, empty", 0, u"", false},
      {"2 counts as on here", 2, u" ", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SoundFileMissing(row.alarm_on, row.sound_file), row.missing);
  }
}

TEST(SettingsRulesTest, OnlyTheTimeOfDayChangesAndTheLocalDateStaysWhereTheTimeShows) {
  const TimeZoneGuard zone("Europe/Prague");
  const FixedCalendar calendar({2026, 3, 1, 12, 0, 0});
  struct Row {
    const char* name;
    LocalDateTime stored;
    int hour, minute, second;
    LocalDateTime expected;
  };
  const Row rows[] = {
      {"winter", {2026, 1, 10, 7, 0, 0}, 6, 45, 30, {2026, 1, 10, 6, 45, 30}},
      {"late evening keeps its local date",
       {2026, 6, 30, 23, 30, 0},
       0,
       15,
       0,
       {2026, 6, 30, 0, 15, 0}},
      {"the day summer time begins", {2026, 3, 29, 12, 0, 0}, 1, 0, 0, {2026, 3, 29, 1, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto changed = WithTimeOfDay(*calendar.ToTimePoint(row.stored), row.hour, row.minute,
                                       row.second, calendar);
    ASSERT_TRUE(changed.has_value());
    const auto local = calendar.DateTimeOf(*changed);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(
        std::tie(local->year, local->month, local->day, local->hour, local->minute, local->second),
        std::tie(row.expected.year, row.expected.month, row.expected.day, row.expected.hour,
                 row.expected.minute, row.expected.second));
  }
}

// The time picked is the time kept, whatever day the dialog is used on: on the day a change skips
// it, the alarm time goes to a neighbouring date, which carries no meaning.
TEST(SettingsRulesTest, ATimePickedOnTheDayAChangeSkipsItIsTheTimeKept) {
  const struct {
    const char* zone;
    LocalDateTime edited_on;
    int hour, minute, second;
  } rows[] = {
      {"Europe/Prague", {2026, 3, 29, 9, 0, 0}, 2, 30, 0},
      {"Australia/Lord_Howe", {2026, 10, 4, 9, 0, 0}, 2, 15, 0},
      {"Antarctica/Troll", {2025, 3, 30, 9, 0, 0}, 1, 30, 0},
      {"Europe/Prague", {2026, 10, 25, 9, 0, 0}, 2, 30, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(row.edited_on.month));
    const TimeZoneGuard zone(row.zone);
    const FixedCalendar calendar(row.edited_on);
    const TimePoint stored = *calendar.ToTimePoint(row.edited_on);
    const auto changed = WithTimeOfDay(stored, row.hour, row.minute, row.second, calendar);
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(calendar.FieldsOf(*changed).hour, row.hour);
    EXPECT_EQ(calendar.FieldsOf(*changed).minute, row.minute);
    EXPECT_EQ(calendar.FieldsOf(*changed).second, row.second);
    EXPECT_LE(std::abs(*changed - stored), 2 * 86400);
  }
}

}  // namespace
}  // namespace tockwell::testing
