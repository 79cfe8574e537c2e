/*
 * Tests the life of the clock's settings: read from the store at Initialise, replaced in memory by
 * AcceptSettings, and written back by Close or, failing that, by the destructor. Seed fills the
 * store before Open creates the clock, and Stored reads back what was kept. The calls the clock
 * makes on its surroundings land in order in log_->calls, which the tests compare whole, so an
 * extra or misplaced call fails them. The later tests use store_.FailOpens to make the store
 * refuse to open, and lift that before reading the result.
 */
#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/clock/alarm_clock_fixture.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(AlarmClockTest, InitialiseLoadsTheSettingsAndOpensTheSoundAndTicksWaitForIt) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  EXPECT_EQ(TickAt(Local(7, 30, 0)), Calls{}) << "a tick before the initialisation";
  clock.Initialise();
  EXPECT_EQ(clock.settings(), ArmedAt(7, 30, 0));
  EXPECT_EQ(log_->calls, Calls{"OpenSound"});
  // The early tick must not use up the alarm second: 900 ms into the same second, the bell still
  // starts.
  EXPECT_EQ(TickAt(Local(7, 30, 0), 900ms),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted"}));
  EXPECT_EQ(clock.tick_flags().ringing, 1);
}

TEST_F(AlarmClockTest, AcceptedSettingsCountFromTheNextTickAndLeaveARingingSoundAlone) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  ASSERT_EQ(clock.tick_flags().ringing, 1);
  AlarmSettings edited = ArmedAt(7, 31, 0);
  edited.talk = 1;
  // Counted after Initialise, so that only a write made by AcceptSettings could change it.
  const int writes_before = store_.writes;
  log_->calls.clear();
  clock.AcceptSettings(edited);
  EXPECT_EQ(log_->calls, Calls{});
  EXPECT_EQ(clock.settings(), edited);
  EXPECT_EQ(clock.tick_flags().ringing, 1);
  EXPECT_EQ(store_.writes, writes_before) << "nothing is stored before closing";
}

TEST_F(AlarmClockTest, CloseSavesThenClosesTheSoundOnceAndLaterTicksDoNothing) {
  AlarmClock& clock = Open();
  clock.Initialise();
  const AlarmSettings edited = ArmedAt(6, 15, 0);
  clock.AcceptSettings(edited);
  log_->calls.clear();
  clock.Close();
  EXPECT_EQ(log_->calls, Calls{"CloseSound"});
  EXPECT_EQ(Stored(), edited);
  clock.Close();
  // This is the accepted alarm time, when an open clock would at least show the time. TickAt also
  // empties the log, so the check after the reset sees only what the destructor does.
  EXPECT_EQ(TickAt(Local(6, 15, 0)), Calls{});
  clock_.reset();
  EXPECT_EQ(log_->calls, Calls{}) << "the destructor closes nothing twice";
}

TEST_F(AlarmClockTest, DestructionClosesAClockThatWasNotClosed) {
  Open().Initialise();
  AlarmSettings edited;
  edited.sound_file = u"kept.wav";
  clock_->AcceptSettings(edited);
  log_->calls.clear();
  clock_.reset();
  EXPECT_EQ(log_->calls, Calls{"CloseSound"});
  EXPECT_EQ(Stored().sound_file, u"kept.wav");
}

TEST_F(AlarmClockTest, ClosingWhileRingingEndsTheAlarmForTheView) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  log_->calls.clear();
  clock.Close();
  // Unlike StopSound, closing logs no separate Stop, yet the view is still told that the alarm
  // ended.
  EXPECT_EQ(log_->calls, (Calls{"CloseSound", "AlarmStopped"}));
}

// A store held by another process past its busy timeout, then free again, or never.
TEST_F(AlarmClockTest, BusyStoreAtStartIsTriedAgainAndNeverOverwrittenWithDefaults) {
  const std::string busy = "the settings file registry.db: database is locked";
  const std::string load_failed = "ShowError The settings could not be read: " + busy +
                                  ".\nThe clock runs on its defaults and saves only what you "
                                  "change in Settings.";
  // These settings must differ from the defaults, or the row that never loads would look loaded.
  AlarmSettings user = ArmedAt(6, 15, 0);
  user.days = {1, 1, 1, 1, 1, 0, 0};
  user.talk = 1;
  struct Row {
    const char* name;
    // The number of opens that fail before one succeeds; -1 fails until FailOpens is called again.
    // With 2, the first two tries each end in a 250 ms pause and the third loads. With -1, the
    // third failure brings no further pause: the sound is opened, then the error is shown.
    int failing_opens;
    Calls start_calls;
    bool loaded;
  };
  const Row rows[] = {
      {"free at once", 0, {"OpenSound"}, true},
      {"free at the third try", 2, {"Pause 250", "Pause 250", "OpenSound"}, true},
      {"held throughout", -1, {"Pause 250", "Pause 250", "OpenSound", load_failed}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(user);
    store_.FailOpens(row.failing_opens, busy);
    log_->calls.clear();
    AlarmClock& clock = Open();
    clock.Initialise();
    EXPECT_EQ(log_->calls, row.start_calls);
    EXPECT_EQ(clock.settings() == user, row.loaded);
    // With the store free again, a save at Close would get through, so defaults held in memory
    // could really replace the user's settings.
    store_.FailOpens(0, {});
    clock.Close();
    AlarmSettings stored = Stored();
    // Takes the alarm time out of the comparison; the other fields must match.
    stored.alarm_time = user.alarm_time;
    EXPECT_EQ(stored, user) << "the close saved over the user's settings";
  }
}

TEST_F(AlarmClockTest, AfterAFailedLoadTheCloseSavesOnlyWhatTheUserChanged) {
  AlarmSettings user = ArmedAt(6, 15, 0);
  user.days = {1, 1, 1, 1, 1, 0, 0};
  user.sound_file = u"mine.mp3";
  Seed(user);
  store_.FailOpens(-1, "database is locked");
  AlarmClock& clock = Open();
  clock.Initialise();
  store_.FailOpens(0, {});

  // The load failed, so this copy starts from the defaults and not from the seeded settings.
  AlarmSettings edited = clock.settings();
  edited.talk = 1;
  edited.days[5] = 1;  // Saturday
  clock.AcceptSettings(edited);
  edited.talk = 0;  // changed back: still the user's choice
  clock.AcceptSettings(edited);
  clock.Close();

  AlarmSettings expected = user;
  // Saturday comes from the edit, the other days and mine.mp3 from the store: days end as {1, 1,
  // 1, 1, 1, 1, 0}.
  expected.days[5] = 1;
  AlarmSettings stored = Stored();
  stored.alarm_time = expected.alarm_time;
  EXPECT_EQ(stored, expected);
  // Checked separately, because the comparison above overwrote the alarm time.
  EXPECT_EQ(calendar_.FieldsOf(Stored().alarm_time).minute, 15);
}

TEST_F(AlarmClockTest, SaveThatFailsIsTriedAgainThenReportedWithItsReason) {
  struct Row {
    const char* name;
    int failing_opens;
    Calls close_calls;
    bool saved;
  };
  // A save gets three tries like the load, and a final failure is reported before the sound
  // closes, which still happens.
  const Row rows[] = {
      {"busy once", 1, {"Pause 250", "CloseSound"}, true},
      {"folder not writable",
       -1,
       {"Pause 250", "Pause 250",
        "ShowError The settings could not be saved: attempt to write a readonly database.",
        "CloseSound"},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(AlarmSettings{});
    AlarmClock& clock = Open();
    clock.Initialise();
    clock.AcceptSettings(ArmedAt(6, 15, 0));
    // Set only after Initialise, so the load succeeds and just the save meets the failure.
    store_.FailOpens(row.failing_opens, "attempt to write a readonly database");
    log_->calls.clear();
    clock.Close();
    store_.FailOpens(0, {});
    EXPECT_EQ(log_->calls, row.close_calls);
    // The seeded defaults have the alarm off, so alarm_on is 1 only if the edit reached the store.
    EXPECT_EQ(Stored().alarm_on == 1, row.saved);
  }
}

}  // namespace
}  // namespace tockwell::testing
