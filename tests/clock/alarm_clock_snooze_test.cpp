/*
 * Checks a snooze from the ring it silences to the ring it leads to, by moving a fake clock from
 * tick to tick and comparing the recorded output calls in order. Settings are seeded before a
 * clock is opened, because initialising reads them. The log is shared by the whole test, so it is
 * emptied just before an action whose own calls are compared.
 */
#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "tests/clock/alarm_clock_fixture.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;

// The alarm at 23:55:00 on Mondays only, snoozed at 23:55:03: the snoozed ring falls at
// 00:05:03 on Tuesday, whose flag is off.
TEST_F(AlarmClockTest, SnoozeSilencesAndRingsTheSameFileOnceTenMinutesLaterWhateverTheDay) {
  const TimePoint rang = Local(23, 55, 0);
  const TimePoint snoozed = Local(23, 55, 3);
  // Ten minutes in seconds, counted from the press at 23:55:03 and not from the ring at 23:55:00,
  // which gives 00:05:03.
  const TimePoint due = snoozed + 600;
  struct Row {
    const char* name;
    std::function<void()> meanwhile;  // at 00:00:00, during the snooze
    Calls meanwhile_calls;
    Calls due_calls;
  };
  AlarmSettings off_with_another_file = ArmedAt(23, 55, 0);
  off_with_another_file.alarm_on = 0;
  off_with_another_file.sound_file = u"other.mp3";
  const Row rows[] = {
      {"left alone",
       [] {},
       {},
       {"ShowTime 00:05:03", "SnoozeEnded", "Start bell.mp3", "AlarmStarted"}},
      {"Settings OK switching the alarm off and changing its file",
       [&] { clock_->AcceptSettings(off_with_another_file); },
       {},
       {"ShowTime 00:05:03", "SnoozeEnded", "Start bell.mp3", "AlarmStarted"}},
      {"Stop sound", [&] { clock_->StopSound(); }, {"Stop", "SnoozeEnded"}, {"ShowTime 00:05:03"}},
      {"a file that no longer plays",
       [&] { log_->sound_starts = false; },
       {},
       {"ShowTime 00:05:03", "SnoozeEnded", "Start bell.mp3", "Pause 1000", kSoundError}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The last row turns this off and the log outlives a row's clock, so the setting is put back
    // before a new clock opens.
    log_->sound_starts = true;
    Seed(ArmedAt(23, 55, 0));
    AlarmClock& clock = Open();
    clock.Initialise();
    EXPECT_FALSE(clock.CanSnooze());
    TickAt(rang);
    ASSERT_TRUE(clock.CanSnooze());
    TickAt(snoozed);
    log_->calls.clear();
    clock.Snooze();
    EXPECT_EQ(log_->calls, (Calls{"Stop", "AlarmStopped", "SnoozedUntil 00:05:03"}));
    EXPECT_EQ(clock.tick_flags().ringing, 0);
    EXPECT_FALSE(clock.CanSnooze());
    EXPECT_EQ(clock.snoozed_until(), due);

    // Adding a day's 86400 seconds to Monday's midnight gives Tuesday's, inside the snooze.
    TickAt(Local(0, 0, 0) + 86400);
    log_->calls.clear();
    row.meanwhile();
    EXPECT_EQ(log_->calls, row.meanwhile_calls);
    EXPECT_EQ(TickAt(due - 1), Calls{"ShowTime 00:05:02"});
    EXPECT_EQ(TickAt(due), row.due_calls);
    EXPECT_EQ(clock.snoozed_until(), std::nullopt);
    // The rows that stopped the snooze or could not play are silent here. In the others the due
    // time must be the snoozed instant, not the 23:55:00 that began it.
    if (clock.tick_flags().ringing != 0) {
      EXPECT_EQ(clock.alarm_due(), due);
      clock.StopSound();
    }
    // Half a second later it is still 00:05:03 and the sound has been stopped. A regular alarm
    // would start again within its second; a snoozed ring is used up.
    EXPECT_EQ(TickAt(due, 500ms), Calls{"ShowTime 00:05:03"}) << "rung once";
  }
}

TEST_F(AlarmClockTest, SnoozeDoesNothingWhileSilentAndClosingForgetsIt) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 29, 0));
  log_->calls.clear();
  clock.Snooze();
  EXPECT_EQ(log_->calls, Calls{});
  EXPECT_EQ(clock.snoozed_until(), std::nullopt);

  TickAt(Local(7, 30, 0));
  clock.Snooze();
  log_->calls.clear();
  clock.Close();
  EXPECT_EQ(log_->calls, (Calls{"CloseSound", "SnoozeEnded"}));
  EXPECT_EQ(Stored(), ArmedAt(7, 30, 0)) << "nothing of the snooze is stored";
  AlarmClock& reopened = Open();
  reopened.Initialise();
  // This is the second at which the forgotten snooze would have rung, ten minutes after 07:30:00.
  EXPECT_EQ(TickAt(Local(7, 40, 0)), Calls{"ShowTime 07:40:00"});
  EXPECT_EQ(reopened.snoozed_until(), std::nullopt);
}

// Snoozed at 07:30:00, with the alarm moved to 07:35:00 meanwhile: the alarm's own second
// comes first, rings, and the 07:40:00 ring is gone.
TEST_F(AlarmClockTest, RegularAlarmInsideTheSnoozeRingsAsUsualAndEndsTheSnooze) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  clock.Snooze();
  // The clock still stands at 07:30:00, so the new alarm time lies ahead of it and before the
  // snoozed ring.
  clock.AcceptSettings(ArmedAt(7, 35, 0));
  EXPECT_EQ(clock.snoozed_until(), Local(7, 40, 0)) << "Settings OK keeps the snooze";
  EXPECT_EQ(TickAt(Local(7, 35, 0)),
            (Calls{"ShowTime 07:35:00", "SnoozeEnded", "Start bell.mp3", "AlarmStarted"}));
  EXPECT_EQ(clock.alarm_due(), Local(7, 35, 0));
  clock.StopSound();
  EXPECT_EQ(TickAt(Local(7, 40, 0)), Calls{"ShowTime 07:40:00"});
}

}  // namespace
}  // namespace tockwell::testing
