#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/clock/alarm_clock_fixture.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(AlarmClockTest, NextTickComesJustAfterTheNextWholeSecond) {
  AlarmClock& clock = Open();
  struct Row {
    std::chrono::milliseconds into_second;
    std::chrono::milliseconds delay;
  };
  const Row rows[] = {{0ms, 1005ms}, {1ms, 1004ms}, {7ms, 998ms}, {500ms, 505ms}, {999ms, 6ms}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.into_second.count());
    SetTime(Local(9, 0, 0), row.into_second);
    EXPECT_EQ(clock.NextTickDelay(), row.delay);
  }
}

#ifndef _WIN32
// Zone files are the POSIX C library's; Windows takes its zone from the system.
// The machine's zone as a file the test replaces, as a package update or the user does.
class ReplaceableZone {
 public:
  explicit ReplaceableZone(const char* zone) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tockwell-zone.XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
    Replace(zone);
    guard_.emplace((":" + (folder_ / "localtime").string()).c_str());
  }
  ~ReplaceableZone() {
    guard_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A new file renamed over the old one, never the old one rewritten in place.
  void Replace(const char* zone) {
    const std::filesystem::path next = folder_ / "next";
    std::filesystem::copy_file(std::filesystem::path("/usr/share/zoneinfo") / zone, next,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(next, folder_ / "localtime");
  }

 private:
  std::filesystem::path folder_;
  std::optional<TimeZoneGuard> guard_;
};

TEST_F(AlarmClockTest, ZoneChangeShowsAtTheNextTickAndTheAlarmKeepsItsTimeOfDay) {
  ReplaceableZone zone("Europe/Prague");
  Seed(ArmedAt(7, 0, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  const TimePoint nine_in_prague = Local(9, 0, 0);
  EXPECT_EQ(TickAt(nine_in_prague), Calls{"ShowTime 09:00:00"});

  zone.Replace("Asia/Tokyo");
  EXPECT_EQ(TickAt(nine_in_prague + 1), Calls{"ShowTime 17:00:01"});
  EXPECT_EQ(calendar_.FieldsOf(clock.settings().alarm_time).hour, 7);

  // The settings dialog hands the alarm back unchanged on OK.
  clock.AcceptSettings(clock.settings());
  clock.Close();
  EXPECT_EQ(calendar_.FieldsOf(Stored().alarm_time), (LocalTimeFields{7, 0, 0, 1}));

  // Seven o'clock in Tokyo rings; seven o'clock in Prague no longer would.
  zone.Replace("Asia/Tokyo");
  Open().Initialise();
  const TimePoint seven_in_tokyo = *calendar_.ToTimePoint({2026, 12, 14, 7, 0, 0});
  EXPECT_EQ(TickAt(seven_in_tokyo), (Calls{"ShowTime 07:00:00", "Start bell.mp3", "AlarmStarted"}));
}

// Snoozed at 07:30:00 in Prague, the ring is due at 07:40:00 there: 15:40:00 in Tokyo.
TEST_F(AlarmClockTest, ZoneChangeKeepsTheSnoozedInstantAndShowsItsNewTimeOfDay) {
  ReplaceableZone zone("Europe/Prague");
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  clock.Snooze();
  const TimePoint due = Local(7, 40, 0);
  const TimePoint meanwhile = Local(7, 35, 0);
  ASSERT_EQ(clock.snoozed_until(), due);

  zone.Replace("Asia/Tokyo");
  EXPECT_EQ(TickAt(meanwhile), (Calls{"SnoozedUntil 15:40:00", "ShowTime 15:35:00"}));
  EXPECT_EQ(TickAt(meanwhile + 1), Calls{"ShowTime 15:35:01"}) << "told once";
  EXPECT_EQ(clock.snoozed_until(), due);
  EXPECT_EQ(TickAt(due),
            (Calls{"ShowTime 15:40:00", "SnoozeEnded", "Start bell.mp3", "AlarmStarted"}));
}
#endif

// A second the clock did not see, between two ticks: the alarm's own at 07:30:00 on Mondays, or
// the snoozed ring at 07:40:00 after a snooze at 07:30:00. Times count from the second it is due.
TEST_F(AlarmClockTest, UnseenRingSecondRingsUpToTenMinutesLateAndIsReportedAfterThat) {
  enum class DueBy { kAlarm, kSnooze };
  enum class Outcome { kRings, kMissed, kNothing };
  struct Row {
    const char* name;
    DueBy due_by;
    TimePoint last_seen;
    TimePoint next;
    Outcome outcome;
  };
  constexpr TimePoint kDay = 86400;
  const Row rows[] = {
      {"a late tick", DueBy::kAlarm, -1, 2, Outcome::kRings},
      {"a late tick", DueBy::kSnooze, -1, 2, Outcome::kRings},
      {"exactly ten minutes late", DueBy::kAlarm, -1, 600, Outcome::kRings},
      {"exactly ten minutes late", DueBy::kSnooze, -1, 600, Outcome::kRings},
      {"one second more", DueBy::kAlarm, -1, 601, Outcome::kMissed},
      {"one second more", DueBy::kSnooze, -1, 601, Outcome::kMissed},
      {"suspended overnight", DueBy::kAlarm, -9 * 3600, 45 * 60, Outcome::kMissed},
      {"suspended overnight", DueBy::kSnooze, -9 * 60, 14 * 3600, Outcome::kMissed},
      {"its second seen itself", DueBy::kAlarm, -2, 0, Outcome::kRings},
      {"its second seen itself", DueBy::kSnooze, -2, 0, Outcome::kRings},
      {"a gap before it", DueBy::kAlarm, -10, -1, Outcome::kNothing},
      {"a gap before it", DueBy::kSnooze, -10, -1, Outcome::kNothing},
      {"stepped back over it", DueBy::kAlarm, 30, -10, Outcome::kNothing},
      {"stepped back from before it", DueBy::kSnooze, -1, -20 * 60, Outcome::kNothing},
      {"stepped back onto it", DueBy::kAlarm, 30, 0, Outcome::kRings},
      {"unseen on a day it is off", DueBy::kAlarm, -1 - kDay, 2 - kDay, Outcome::kNothing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.due_by == DueBy::kAlarm ? ", alarm" : ", snooze"));
    Seed(ArmedAt(7, 30, 0));
    AlarmClock& clock = Open();
    clock.Initialise();
    TimePoint due = Local(7, 30, 0);
    if (row.due_by == DueBy::kSnooze) {
      TickAt(due);
      clock.Snooze();
      due += 600;
    }
    TickAt(due + row.last_seen);
    Calls expected{"ShowTime " + *ToUtf8(FormatTimeText(calendar_.FieldsOf(due + row.next)))};
    if (row.due_by == DueBy::kSnooze && row.next >= 0) {
      expected.emplace_back("SnoozeEnded");
    }
    if (row.outcome == Outcome::kRings) {
      expected.insert(expected.end(), {"Start bell.mp3", "AlarmStarted"});
    } else if (row.outcome == Outcome::kMissed) {
      expected.push_back("ShowMissedAlarm The alarm of " +
                         *ToUtf8(FormatTimeText(calendar_.FieldsOf(due))) +
                         " was missed: the clock could not ring it at its time.");
    }
    EXPECT_EQ(TickAt(due + row.next), expected);
    if (row.outcome == Outcome::kRings) {
      EXPECT_EQ(clock.alarm_due(), due);
    }
  }
}

#ifndef _WIN32
// The night the clocks go back in Prague, 02:30:00 shows twice: at 00:30 and at 01:30 UTC. Only
// the first showing rings, seen or not (then late, as the next ring it woke the computer for);
// the second stays silent, seen or not. The night they go forward, 02:30 rings at 03:30 CEST.
TEST_F(AlarmClockTest, ARepeatedTimeRingsAtItsFirstShowingAndASkippedOneMovedByTheChange) {
  const TimePoint first_showing = 1792888200;  // 2026-10-25 00:30:00 UTC
  const TimePoint second_showing = first_showing + 3600;
  const TimePoint moved = 1806197400;  // 2027-03-28 01:30:00 UTC, 03:30 CEST
  const struct {
    const char* name;
    TimePoint seen_before;
    TimePoint tick;
    Calls expected;
  } rows[] = {
      {"the first showing, seen",
       first_showing - 1,
       first_showing,
       {"ShowTime 02:30:00", "Start bell.mp3", "AlarmStarted"}},
      {"the first showing, unseen",
       first_showing - 1,
       first_showing + 5,
       {"ShowTime 02:30:05", "Start bell.mp3", "AlarmStarted"}},
      {"the second showing, seen", second_showing - 1, second_showing, {"ShowTime 02:30:00"}},
      {"the second showing, unseen", second_showing - 1, second_showing + 5, {"ShowTime 02:30:05"}},
      {"a skipped time, at its moved instant",
       moved - 1,
       moved,
       {"ShowTime 03:30:00", "Start bell.mp3", "AlarmStarted"}},
      {"a skipped time, unseen",
       moved - 1,
       moved + 5,
       {"ShowTime 03:30:05", "Start bell.mp3", "AlarmStarted"}},
  };
  AlarmSettings settings = ArmedAt(2, 30, 0);
  settings.days.fill(1);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(settings);
    AlarmClock& clock = Open();
    clock.Initialise();
    TickAt(row.seen_before);
    EXPECT_EQ(TickAt(row.tick), row.expected);
  }
}

// A clock stepped back over a ring, by hand or by a time server, does not ring it again; a ring
// stopped within its own second still rings again in that second.
TEST_F(AlarmClockTest, AnInstantThatRangNeverRingsAgainWhenTheClockComesBackOverIt) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  clock.StopSound();
  TickAt(Local(7, 31, 0));
  EXPECT_EQ(TickAt(Local(7, 29, 59)), Calls{"ShowTime 07:29:59"});
  EXPECT_EQ(TickAt(Local(7, 30, 0)), Calls{"ShowTime 07:30:00"}) << "stepped back over it";
  EXPECT_EQ(TickAt(Local(7, 35, 0)), Calls{"ShowTime 07:35:00"}) << "nor late";
  EXPECT_EQ(clock.NextRing(), Local(7, 30, 0) + 7 * 86400) << "the system is asked for the next";
}

// A loaded log-in: the process starts before the alarm's second, its first tick comes after it.
TEST_F(AlarmClockTest, AnAlarmBetweenTheProcessStartAndTheFirstTickRingsLate) {
  Seed(ArmedAt(7, 0, 0));
  ClockServices services = Services();
  services.process_started = Local(6, 59, 58);
  clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
  SetTime(Local(6, 59, 58));
  clock_->Initialise();
  EXPECT_EQ(TickAt(Local(7, 0, 3)), (Calls{"ShowTime 07:00:03", "Start bell.mp3", "AlarmStarted"}));
  EXPECT_EQ(clock_->alarm_due(), Local(7, 0, 0));
}
#endif

TEST_F(AlarmClockTest, UnseenAlarmSecondLeavesARingingOrDisarmedAlarmAndTheHourAlone) {
  struct Row {
    const char* name;
    std::int32_t alarm_on;
    bool ringing;
    Calls calls;
  };
  const Row rows[] = {
      {"disarmed", 0, false, {"ShowTime 07:30:02"}},
      {"ringing since yesterday", 1, true, {"ShowTime 07:30:02"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings settings = ArmedAt(7, 30, 0);
    settings.alarm_on = row.alarm_on;
    settings.days.fill(1);
    settings.talk = 1;
    Seed(settings);
    AlarmClock& clock = Open();
    clock.Initialise();
    if (row.ringing) {
      TickAt(Local(7, 30, 0) - 86400);
      ASSERT_EQ(clock.tick_flags().ringing, 1);
    }
    TickAt(Local(7, 29, 59));
    EXPECT_EQ(TickAt(Local(7, 30, 2)), row.calls);
  }
  // A late ring on a whole hour speaks nothing for that hour.
  AlarmSettings on_the_hour = ArmedAt(8, 0, 0);
  on_the_hour.talk = 1;
  Seed(on_the_hour);
  Open().Initialise();
  TickAt(Local(7, 59, 59));
  EXPECT_EQ(TickAt(Local(8, 1, 0)), (Calls{"ShowTime 08:01:00", "Start bell.mp3", "AlarmStarted"}));
}

// The next ring from a given wall-clock second, with the alarm at 07:30:00 unless said; no clock
// change in December.
TEST_F(AlarmClockTest, NextRingIsTheNextAllowedDayAtTheAlarmsTimeOfDay) {
  constexpr TimePoint kDay = 86400;
#ifndef _WIN32
  const auto utc = [](int year, unsigned month, unsigned day, int hour, int minute) {
    const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                     std::chrono::day{day}};
    return TimePoint{date.time_since_epoch() / std::chrono::seconds(1) + hour * 3600 + minute * 60};
  };
#endif
  struct Row {
    const char* name;
    std::int32_t alarm_on;
    std::array<std::int32_t, 7> days;  // Monday first
    int hour;
    int minute;
    TimePoint now;
    std::optional<TimePoint> next;
  };
  const std::array<std::int32_t, 7> mondays{1, 0, 0, 0, 0, 0, 0};
  const Row rows[] = {
      {"off", 0, mondays, 7, 30, Local(7, 0, 0), std::nullopt},
      {"no day allowed", 1, {}, 7, 30, Local(7, 0, 0), std::nullopt},
      {"later today", 1, mondays, 7, 30, Local(7, 29, 59), Local(7, 30, 0)},
      {"its own second: a week on", 1, mondays, 7, 30, Local(7, 30, 0), Local(7, 30, 0) + 7 * kDay},
      {"the next allowed weekday",
       1,
       {1, 0, 1, 0, 0, 0, 0},
       7,
       30,
       Local(8, 0, 0),
       Local(7, 30, 0) + 2 * kDay},
      {"Sunday's flag",
       1,
       {0, 0, 0, 0, 0, 0, 1},
       7,
       30,
       Local(8, 0, 0),
       Local(7, 30, 0) + 6 * kDay},
#ifndef _WIN32
      // Prague's rules, which only the POSIX C library reads from TZ.
      {"across the autumn change", 1, mondays, 7, 30, utc(2026, 10, 24, 10, 0),
       utc(2026, 10, 26, 6, 30)},
      {"a repeated time: its first showing",
       1,
       {1, 1, 1, 1, 1, 1, 1},
       2,
       30,
       utc(2026, 10, 24, 10, 0),
       utc(2026, 10, 25, 0, 30)},
      {"a repeated time between its showings: the next day's",
       1,
       {1, 1, 1, 1, 1, 1, 1},
       2,
       30,
       utc(2026, 10, 25, 1, 0),
       utc(2026, 10, 26, 1, 30)},
      {"a skipped time: moved forward by the change",
       1,
       {1, 1, 1, 1, 1, 1, 1},
       2,
       30,
       utc(2027, 3, 27, 10, 0),
       utc(2027, 3, 28, 1, 30)},
#endif
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings settings = ArmedAt(row.hour, row.minute, 0);
    settings.alarm_on = row.alarm_on;
    settings.days = row.days;
    Seed(settings);
    AlarmClock& clock = Open();
    clock.Initialise();
    SetTime(row.now, 400ms);
    EXPECT_EQ(clock.NextRing(), row.next);
  }
}

TEST_F(AlarmClockTest, NextRingIsTheSnoozedInstantWhenThatComesFirst) {
  struct Row {
    const char* name;
    AlarmSettings after_snooze;
    std::optional<TimePoint> next;
  };
  AlarmSettings switched_off = ArmedAt(7, 30, 0);
  switched_off.alarm_on = 0;
  const Row rows[] = {
      {"the alarm next Monday", ArmedAt(7, 30, 0), Local(7, 40, 0)},
      {"the alarm off", switched_off, Local(7, 40, 0)},
      {"the alarm moved inside the snooze", ArmedAt(7, 35, 0), Local(7, 35, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(ArmedAt(7, 30, 0));
    AlarmClock& clock = Open();
    clock.Initialise();
    TickAt(Local(7, 30, 0));
    clock.Snooze();
    clock.AcceptSettings(row.after_snooze);
    EXPECT_EQ(clock.NextRing(), row.next);
  }
}

}  // namespace
}  // namespace tockwell::testing
