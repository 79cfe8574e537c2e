#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/clock/alarm_clock_fixture.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(AlarmClockTest, AlarmRingsOnceUntilStoppedAndAgainWhenStoppedWithinItsSecond) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(7, 30, 0)),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted"}));
  EXPECT_EQ(TickAt(Local(7, 30, 0), 200ms), Calls{"ShowTime 07:30:00"});
  log_->calls.clear();
  clock.StopSound();
  EXPECT_EQ(log_->calls, (Calls{"Stop", "AlarmStopped"}));
  EXPECT_EQ(clock.tick_flags().ringing, 0);
  EXPECT_EQ(TickAt(Local(7, 30, 0), 400ms),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted"}));
  EXPECT_EQ(TickAt(Local(7, 30, 1)), Calls{"ShowTime 07:30:01"});
}

TEST_F(AlarmClockTest, FailingSoundPausesThenShowsTheErrorOnce) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_starts = false;
  AlarmClock& clock = Open();
  clock.Initialise();
  log_->calls.clear();
  SetTime(Local(7, 30, 0));
  EXPECT_FALSE(clock.Tick());
  EXPECT_EQ(log_->calls, (Calls{"ShowTime 07:30:00", "Start bell.mp3", "Pause 1000", kSoundError}));
  EXPECT_EQ(clock.tick_flags().ringing, 0);
}

// The sound opens in the background: the start only begins in the alarm's run, and later runs
// learn how it went.
TEST_F(AlarmClockTest, StartInTheBackgroundKeepsRingingSetAndAnnouncesTheSoundWhenItPlays) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_status = SoundStatus::kStarting;
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(7, 30, 0)), (Calls{"ShowTime 07:30:00", "Start bell.mp3"}));
  EXPECT_EQ(clock.tick_flags().ringing, 1) << "no other run of the second starts it again";
  EXPECT_EQ(TickAt(Local(7, 30, 0), 500ms), Calls{"ShowTime 07:30:00"});
  log_->sound_status = SoundStatus::kPlaying;
  EXPECT_EQ(TickAt(Local(7, 30, 1)), (Calls{"ShowTime 07:30:01", "AlarmStarted"}));
  EXPECT_EQ(TickAt(Local(7, 30, 2)), Calls{"ShowTime 07:30:02"});
  EXPECT_EQ(clock.tick_flags().ringing, 1);
}

TEST_F(AlarmClockTest, StartThatFailsLaterTakesTheFailurePathOnceWithItsOwnMessage) {
  const struct {
    const char* name;
    SoundStatus outcome;
    std::string message;
  } rows[] = {
      {"file that does not play", SoundStatus::kUnplayableFile, kSoundError},
      {"no sound device", SoundStatus::kNoDevice, kNoDeviceError},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(ArmedAt(7, 30, 0));
    log_->sound_status = SoundStatus::kStarting;
    AlarmClock& clock = Open();
    clock.Initialise();
    TickAt(Local(7, 30, 0));
    log_->sound_status = row.outcome;
    log_->calls.clear();
    SetTime(Local(7, 30, 2));
    EXPECT_FALSE(clock.Tick());
    EXPECT_EQ(log_->calls, (Calls{"ShowTime 07:30:02", row.message}))
        << "no pause: the alarm second is over";
    EXPECT_EQ(clock.tick_flags().ringing, 0);
    EXPECT_EQ(TickAt(Local(7, 30, 3)), Calls{"ShowTime 07:30:03"}) << "shown once";
  }
}

// With ticks several times a second, the run that learns of the failure may still be in the
// alarm second: without the pause, the next run would start the sound again.
TEST_F(AlarmClockTest, StartThatFailsLaterWithinTheAlarmSecondStillPauses) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_status = SoundStatus::kStarting;
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  log_->sound_status = SoundStatus::kUnplayableFile;
  log_->calls.clear();
  SetTime(Local(7, 30, 0), 200ms);
  EXPECT_FALSE(clock.Tick());
  EXPECT_EQ(log_->calls, (Calls{"ShowTime 07:30:00", "Pause 1000", kSoundError}));
}

// The file cannot play and the player rings its tone instead: the alarm rings as for the file
// (ringing, the view told, Stop silences), and the box says why, once, with no pause.
TEST_F(AlarmClockTest, ToneInPlaceOfTheFileRingsUntilStoppedAndShowsWhyOnce) {
  const struct {
    const char* name;
    bool settles_in_a_later_second;
    Calls first_run;
    Calls settling_run;
  } rows[] = {
      {"tone at once",
       false,
       {"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted", kSoundError, "ShowTime 07:30:00",
        "ErrorBoxClosed"},
       {}},
      {"tone after the player gave up on the file",
       true,
       {"ShowTime 07:30:00", "Start bell.mp3"},
       {"ShowTime 07:30:02", "AlarmStarted", kSoundError, "ShowTime 07:30:02", "ErrorBoxClosed"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(ArmedAt(7, 30, 0));
    log_->sound_status =
        row.settles_in_a_later_second ? SoundStatus::kStarting : SoundStatus::kPlayingTone;
    AlarmClock& clock = Open();
    clock.Initialise();
    // A tick inside the box: the alarm rings already, nothing starts it again.
    const TimePoint settles_at = Local(7, 30, row.settles_in_a_later_second ? 2 : 0);
    log_->inside_error_box = [this, settles_at] {
      SetTime(settles_at, 500ms);
      clock_->Tick();
    };
    EXPECT_EQ(TickAt(Local(7, 30, 0)), row.first_run);
    if (row.settles_in_a_later_second) {
      log_->sound_status = SoundStatus::kPlayingTone;
      EXPECT_EQ(TickAt(settles_at), row.settling_run);
    }
    EXPECT_EQ(clock.tick_flags().ringing, 1);
    EXPECT_TRUE(clock.CanSnooze());

    // The stream lost and opened again on the tone: the file's failure is not shown again.
    log_->sound_status = SoundStatus::kStarting;
    EXPECT_EQ(TickAt(Local(7, 31, 0)), Calls{"ShowTime 07:31:00"});
    log_->sound_status = SoundStatus::kPlayingTone;
    EXPECT_EQ(TickAt(Local(7, 31, 1)), Calls{"ShowTime 07:31:01"});

    log_->calls.clear();
    clock.StopSound();
    EXPECT_EQ(log_->calls, (Calls{"Stop", "AlarmStopped"}));
    EXPECT_EQ(clock.tick_flags().ringing, 0);
  }
  // The next start shows it again.
  log_->sound_status = SoundStatus::kPlayingTone;
  EXPECT_EQ(TickAt(Local(7, 30, 0) + 86400 * 7),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted", kSoundError}));
}

// A start that fails within the alarm second pauses as one refused at once, so that the other
// runs of that second do not start it again.
TEST_F(AlarmClockTest, StartThatGetsThroughAfterItsFailureWasShownRingsUntilStopped) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_status = SoundStatus::kNoDevice;
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(7, 30, 0)),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "Pause 1000", kNoDeviceError}));
  // The sound server answered at last.
  log_->sound_status = SoundStatus::kPlaying;
  EXPECT_EQ(TickAt(Local(7, 30, 20)), (Calls{"ShowTime 07:30:20", "AlarmStarted"}));
  EXPECT_EQ(clock.tick_flags().ringing, 1);
  log_->calls.clear();
  clock.StopSound();
  EXPECT_EQ(log_->calls, (Calls{"Stop", "AlarmStopped"}));
}

TEST_F(AlarmClockTest, StreamLostWhileRingingIsShownOnceAndTheAlarmRingsOnWhenItComesBack) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  log_->sound_status = SoundStatus::kStarting;
  EXPECT_EQ(TickAt(Local(7, 31, 0)), Calls{"ShowTime 07:31:00"}) << "being opened again";
  log_->sound_status = SoundStatus::kNoDevice;
  EXPECT_EQ(TickAt(Local(7, 31, 2)), (Calls{"ShowTime 07:31:02", kNoDeviceError}));
  log_->sound_status = SoundStatus::kUnplayableFile;
  EXPECT_EQ(TickAt(Local(7, 31, 3)), Calls{"ShowTime 07:31:03"}) << "one loss, one message";
  EXPECT_EQ(clock.tick_flags().ringing, 1) << "only Stop sound ends the alarm";
  log_->sound_status = SoundStatus::kPlaying;
  EXPECT_EQ(TickAt(Local(7, 31, 9)), Calls{"ShowTime 07:31:09"});
  log_->sound_status = SoundStatus::kNoDevice;
  EXPECT_EQ(TickAt(Local(7, 32, 0)), (Calls{"ShowTime 07:32:00", kNoDeviceError}))
      << "a second loss is a new message";
}

TEST_F(AlarmClockTest, StopWhileTheStartIsUnderWayEndsItWithoutAnnouncingAnything) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_status = SoundStatus::kStarting;
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  log_->calls.clear();
  clock.StopSound();
  EXPECT_EQ(log_->calls, Calls{"Stop"});
  EXPECT_EQ(clock.tick_flags().ringing, 0);
  log_->sound_status = SoundStatus::kNoDevice;
  EXPECT_EQ(TickAt(Local(7, 30, 3)), Calls{"ShowTime 07:30:03"});
}

// Ticks go on inside the failure's box; the second that failed is not unseen to them.
TEST_F(AlarmClockTest, FailingSoundIsNotTriedAgainByTheTicksInsideItsBox) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_starts = false;
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 29, 59));
  Calls inside_box;
  log_->inside_error_box = [&] { inside_box = TickAt(Local(7, 30, 2)); };
  TickAt(Local(7, 30, 0));
  EXPECT_EQ(inside_box, Calls{"ShowTime 07:30:02"});
}

TEST_F(AlarmClockTest, LateAlarmThatFailsToStartIsReportedLikeAnyOther) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_starts = false;
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 29, 59));
  log_->calls.clear();
  SetTime(Local(7, 30, 5));
  EXPECT_FALSE(clock.Tick());
  EXPECT_EQ(log_->calls, (Calls{"ShowTime 07:30:05", "Start bell.mp3", "Pause 1000", kSoundError}));
}

}  // namespace
}  // namespace tockwell::testing
