#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "clock/alarm_clock.h"
#include "platform/store/sqlite_store.h"
#include "tests/clock/fake_outputs.h"
#include "tests/platform/store/clock_over_file.h"
#include "tests/platform/store/raw_database.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/temp_config_dir.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell {
namespace {

using testing::RawDatabase;

// A key's rows as an outside tool lists them, in the file's own order: name, type and bytes.
std::string Rows(const std::filesystem::path& file, const std::string& key) {
  const std::string sql =
      "SELECT name || ' ' || type || ' ' || hex(data) FROM registry_value WHERE key = '" + key +
      "'";
  return RawDatabase(file).Text(sql.c_str());
}

// The options live in their own key of the user's file. A session that changes every one of them
// (and skips the next ring) and rings nothing leaves the fourteen settings' rows exactly as they
// were: the same names, types, order and bytes.
TEST(OptionsInTheSettingsFile, ASessionThatChangesEveryOptionLeavesTheSettingsRowsAsTheyWere) {
  testing::TempConfigDir config;
  testing::TimeZoneGuard zone{"Europe/Prague"};
  testing::FixedCalendar calendar{{2026, 12, 14, 22, 0, 0}};
  const std::filesystem::path file = config.registry_file();
  AlarmSettings user;
  user.alarm_on = 1;
  user.days = {1, 1, 1, 1, 1, 0, 0};
  user.alarm_time = *calendar.ToTimePoint({2026, 12, 14, 6, 45, 0});
  user.talk = 1;
  user.sound_file = u"Morning Bell.mp3";
  {
    SqliteStore store(file);
    ASSERT_TRUE(EnsureStoredDefaults(store).ok);
    ASSERT_TRUE(SaveSettings(store, calendar, user).ok);
  }
  const std::string settings_rows = Rows(file, "Software\\Quillon\\Tockwell");
  ASSERT_EQ(RawDatabase(file).Values().size(), 14u);

  {
    testing::ClockOverFile running(calendar, *calendar.ToTimePoint({2026, 12, 14, 22, 0, 0}));
    AlarmClock& clock = running.clock();
    testing::OutputLog* const log = &running.log();
    clock.Initialise();
    clock.Tick();
    ASSERT_EQ(clock.options(), AlarmOptions{}) << "no options kept yet";
    clock.AcceptOptions({.snooze_minutes = 25,
                         .fade_seconds = 300,
                         .ring_minutes = 60,
                         .volume_percent = 45,
                         .heard_when_muted = 0,
                         .ring_once = 1,
                         .skipped_ring = 0});
    ASSERT_TRUE(clock.menu().Choose(WindowMenu::kSkipNextAlarm));
    clock.Tick();
    clock.Close();
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "AlarmStarted"), 0)
        << "nothing rang";
  }

  EXPECT_EQ(Rows(file, "Software\\Quillon\\Tockwell"), settings_rows);
  // Tuesday 06:45:00 in Prague, 05:45:00 UTC: 1797313500.
  EXPECT_EQ(Rows(file, "Software\\Quillon\\Tockwell\\Options"),
            "fade_seconds 4 2C010000|heard_when_muted 4 00000000|ring_minutes 4 3C000000|"
            "ring_once 4 01000000|skipped_ring 4 DCD3206B|snooze_minutes 4 19000000|"
            "volume_percent 4 2D000000");
  AlarmOptions read;
  SqliteStore store(file);
  ASSERT_TRUE(LoadOptions(store, read).ok);
  EXPECT_EQ(read.skipped_ring, *calendar.ToTimePoint({2026, 12, 15, 6, 45, 0}));
}

}  // namespace
}  // namespace tockwell
