#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock/alarm_clock.h"
#include "core/text.h"
#include "platform/store/sqlite_store.h"
#include "tests/clock/fake_outputs.h"
#include "tests/platform/store/clock_over_file.h"
#include "tests/platform/store/confined_run.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/temp_config_dir.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell {
namespace {

using testing::Confinement;
using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One value of the settings' key as an outside tool reads it: its data in hexadecimal.
std::string StoredHex(const fs::path& file, const char* name) {
  sqlite3* db = nullptr;
  std::string hex;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    const std::string sql = std::string(
                                "SELECT hex(data) FROM registry_value WHERE key = "
                                "'Software\\Quillon\\Tockwell' AND name = '") +
                            name + "'";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      hex = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(db);
  return hex;
}

// Writes into the folder's file system until it is full.
void FillUp(const fs::path& folder) {
  std::ofstream filler(folder / "filler", std::ios::binary);
  const std::string block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
  }
}

// What the user is told, and what the settings file holds afterwards, when the folder or the file
// fails the clock: the engine over the real store, a start (with its first tick), a change in
// Settings and a close, as the program runs them. Each case runs in a child process of its own:
// as the unprivileged user nobody where permissions are the point, since root passes every check;
// as root in a mount namespace of its own where a file system is (read-only or full), which root
// does not pass either and which vanishes with the child.
class SettingsFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanConfine()) {
      GTEST_SKIP() << "acting as another user and mounting a file system need root";
    }
  }

  // The user's own settings: an alarm on Mondays at 07:30, no hourly speech.
  void SeedTheUsersSettings() {
    SqliteStore store(file_);
    ASSERT_TRUE(EnsureStoredDefaults(store).ok);
    AlarmSettings user;
    user.alarm_on = 1;
    user.days[0] = 1;
    user.alarm_time = *calendar_.ToTimePoint({2026, 12, 14, 7, 30, 0});
    user.sound_file = u"bell.mp3";
    ASSERT_TRUE(SaveSettings(store, calendar_, user).ok);
  }

  void GiveToNobody(const fs::path& path) {
    ASSERT_EQ(::chown(path.c_str(), testing::kNobody, testing::kNobodyGroup), 0) << path;
  }

  // A start with its first tick, "talk" switched on in Settings, and a close: the boxes each
  // shows.
  void RunTheClock(Calls& at_the_start, Calls& at_the_close) {
    testing::ClockOverFile running(calendar_, *calendar_.ToTimePoint({2026, 12, 14, 22, 0, 0}));
    AlarmClock& clock = running.clock();
    testing::OutputLog* const log = &running.log();
    clock.Initialise();
    clock.Tick();
    at_the_start = Boxes(log->calls);
    log->calls.clear();
    AlarmSettings edited = clock.settings();
    edited.talk = 1;
    clock.AcceptSettings(edited);
    clock.Close();
    at_the_close = Boxes(log->calls);
  }

  static Calls Boxes(const Calls& calls) {
    Calls boxes;
    for (const std::string& call : calls) {
      if (call.starts_with("ShowError") || call.starts_with("ShowWarning")) {
        boxes.push_back(call);
      }
    }
    return boxes;
  }

  testing::TempConfigDir config_;
  testing::TimeZoneGuard zone_{"Europe/Prague"};
  testing::FixedCalendar calendar_{{2026, 12, 14, 22, 0, 0}};
  const fs::path folder_ = config_.root() / "tockwell";
  const fs::path file_ = folder_ / "registry.db";
};

TEST_F(SettingsFailuresTest, WhatTheUserIsToldAndWhatTheFileHoldsAfterwards) {
  const std::string folder = folder_.string();
  const std::string file = file_.string();
  const std::string on_defaults =
      ".\nThe clock runs on its defaults, and what you change in Settings is lost when it closes.";
  const std::string as_they_are = ".\nWhat you change in Settings is lost when the clock closes.";
  const auto start_box = [](const std::string& reason, const std::string& rest) {
    return "ShowError Your settings cannot be kept: " + reason + rest;
  };
  const auto close_box = [](const std::string& reason) {
    return "ShowError The settings could not be saved: " + reason + ".";
  };
  const auto the_users_settings_kept = [this] {
    EXPECT_EQ(StoredHex(file_, "alarm_on"), "01000000");
    EXPECT_EQ(StoredHex(file_, "talk"), "00000000") << "the change was saved after all";
  };
  const auto no_settings_file = [this] { EXPECT_FALSE(fs::exists(file_)); };

  struct Row {
    const char* name;
    bool as_nobody;
    std::function<void()> make_it_so;  // as root, before the clock starts
    Calls told_at_the_start;
    Calls told_at_the_close;
    std::function<void()> afterwards;  // what the file holds
  };
  const Row rows[] = {
      {"the folder cannot be made (~/.config another user's, as after sudo)",
       true,
       [&] { ASSERT_EQ(::chmod(config_.root().c_str(), 0755), 0); },
       {start_box("the settings folder " + folder + ": Permission denied", on_defaults)},
       {close_box("the settings folder " + folder + ": Permission denied")},
       no_settings_file},
      {"the file cannot be written (mode 0400)",
       true,
       [&] {
         SeedTheUsersSettings();
         for (const fs::path& path : {config_.root(), folder_, file_}) {
           GiveToNobody(path);
         }
         ASSERT_EQ(::chmod(file_.c_str(), 0400), 0);
       },
       {start_box("the settings file " + file + ": Permission denied", as_they_are)},
       {close_box("the settings file " + file + ": Permission denied")},
       the_users_settings_kept},
      {"the folder cannot be written (mode 0500), so neither can the journal",
       true,
       [&] {
         SeedTheUsersSettings();
         for (const fs::path& path : {config_.root(), folder_, file_}) {
           GiveToNobody(path);
         }
         ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
       },
       {start_box("the settings folder " + folder + ": Permission denied", as_they_are)},
       {close_box("the settings folder " + folder + ": Permission denied")},
       the_users_settings_kept},
      {"a folder that another user owns",
       true,
       [&] {
         SeedTheUsersSettings();
         GiveToNobody(config_.root());
       },
       {start_box("the settings folder " + folder + " belongs to another user", on_defaults)},
       {close_box("the settings folder " + folder + " belongs to another user")},
       the_users_settings_kept},
      {"a read-only file system",
       false,
       [&] {
         fs::create_directories(folder_);
         testing::MountTmpfs(folder, 1 << 20);
         SeedTheUsersSettings();
         testing::RemountReadOnly(folder);
       },
       {start_box("the settings folder " + folder + ": Read-only file system", as_they_are)},
       {close_box("the settings folder " + folder + ": Read-only file system")},
       the_users_settings_kept},
      {"a read-only home before the first start",
       false,
       [&] {
         testing::MountTmpfs(config_.root().string(), 1 << 20);
         testing::RemountReadOnly(config_.root().string());
       },
       {start_box("the settings folder " + folder + ": Read-only file system", on_defaults)},
       {close_box("the settings folder " + folder + ": Read-only file system")},
       no_settings_file},
      {"a full disk: told when the save fails",
       false,
       [&] {
         fs::create_directories(folder_);
         testing::MountTmpfs(folder, 256 << 10);
         SeedTheUsersSettings();
         FillUp(folder_);
       },
       {},
       {close_box("the settings file " + file + ": database or disk is full")},
       the_users_settings_kept},
      {"a full disk before the first start",
       false,
       [&] {
         fs::create_directories(folder_);
         testing::MountTmpfs(folder, 256 << 10);
         FillUp(folder_);
       },
       {start_box("the settings file " + file + ": database or disk is full", on_defaults)},
       {close_box("the settings file " + file + ": database or disk is full")},
       [this] { EXPECT_EQ(StoredHex(file_, "talk"), ""); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The file systems mounted for a case are the child's: what it holds is read there.
    Confinement confinement;
    confinement.as_root = row.make_it_so;
    confinement.as_nobody = row.as_nobody;
    testing::RunConfined(confinement, [&] {
      Calls at_the_start;
      Calls at_the_close;
      RunTheClock(at_the_start, at_the_close);
      EXPECT_EQ(at_the_start, row.told_at_the_start);
      EXPECT_EQ(at_the_close, row.told_at_the_close);
      if (!row.as_nobody) {
        row.afterwards();
      }
    });
    if (row.as_nobody) {
      row.afterwards();
    }
    ::chmod(folder_.c_str(), 0700);
    ::chmod(config_.root().c_str(), 0700);
    fs::remove_all(folder_);
  }
}

// A damaged file is set aside, never over an earlier copy, and the box says where; the new file
// takes the defaults and the change made in Settings, and no longer says there is damage to tell.
TEST_F(SettingsFailuresTest, DamagedFileIsToldWithWhereItWasKeptAndEveryEarlierCopyStays) {
  struct Row {
    const char* name;
    std::function<void()> damage;
    const char* kept_as;
  };
  const auto cut = [this](std::uintmax_t keep) {
    const std::string whole = Contents(file_);
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << whole.substr(0, keep);
  };
  const Row rows[] = {
      {"not a database", [this] { std::ofstream(file_, std::ios::trunc) << "not settings\n"; },
       ".damaged"},
      {"cut inside its last page, a second damage", [&] { cut(fs::file_size(file_) - 2000); },
       ".damaged.2"},
      {"cut to its header, a third damage", [&] { cut(100); }, ".damaged.3"},
  };
  std::vector<std::pair<fs::path, std::string>> copies;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeedTheUsersSettings();
    row.damage();
    const std::string damaged = Contents(file_);
    fs::path kept_as = file_;
    kept_as += row.kept_as;
    copies.emplace_back(kept_as, damaged);

    Calls at_the_start;
    Calls at_the_close;
    RunTheClock(at_the_start, at_the_close);
    EXPECT_EQ(at_the_start,
              Calls{"ShowError The settings file was damaged and could not be read; it was kept "
                    "as " +
                    kept_as.string() +
                    ".\nThe clock starts on its defaults, so the alarm is off until you set it "
                    "again in Settings."});
    EXPECT_EQ(at_the_close, Calls{});
    for (const auto& [copy, content] : copies) {
      EXPECT_EQ(Contents(copy), content) << copy;
    }
    EXPECT_EQ(StoredHex(file_, "alarm_on"), "00000000");
    EXPECT_EQ(StoredHex(file_, "talk"), "01000000");
    SqliteStore store(file_);
    EXPECT_EQ(UnseenSettingsDamage(store), u"") << "told, and seen";
  }
}

}  // namespace
}  // namespace tockwell
