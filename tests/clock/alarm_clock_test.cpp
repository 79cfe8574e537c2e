#include "alarm_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "fake_outputs.h"
#include "fixed_calendar.h"
#include "memory_store.h"
#include "time_zone_guard.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

const std::string kSoundError =
    "ShowError Unrecognized sound file format. \nPlease choose another sound file.";

// A Monday in Prague, a clock that moves only when told, and outputs that record.
class AlarmClockTest : public ::testing::Test {
 protected:
  AlarmClockTest() { EnsureStoredDefaults(store_); }

  TimePoint Local(int hour, int minute, int second) const {
    return *calendar_.ToTimePoint({2026, 12, 14, hour, minute, second});
  }

  void Seed(const AlarmSettings& settings) { SaveSettings(store_, calendar_, settings); }

  AlarmSettings Stored() {
    AlarmSettings settings;
    LoadSettings(store_, calendar_, settings);
    return settings;
  }

  AlarmSettings ArmedAt(int hour, int minute, int second) const {
    AlarmSettings settings;
    settings.alarm_on = 1;
    settings.days[0] = 1;
    settings.alarm_time = Local(hour, minute, second);
    settings.sound_file = u"bell.mp3";
    return settings;
  }

  AlarmClock& Open() {
    clock_ = std::make_unique<AlarmClock>(
        ClockServices{
            .store = store_,
            .calendar = calendar_,
            .open_voice = [log = log_] { return std::make_unique<FakeVoice>(log); },
            .open_sound = [log = log_] { return std::make_unique<FakeSound>(log); },
            .wall_clock = [this] { return now_; },
            .pause = [log = log_](
                         std::uint32_t ms) { log->calls.push_back("Pause " + std::to_string(ms)); },
        },
        view_);
    return *clock_;
  }

  void SetTime(TimePoint seconds, std::chrono::milliseconds into_it = 0ms) {
    now_ = std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) + into_it;
  }

  // The calls of the given ticks alone.
  Calls TickAt(TimePoint seconds, std::chrono::milliseconds into_it = 0ms) {
    log_->calls.clear();
    SetTime(seconds, into_it);
    clock_->Tick();
    return log_->calls;
  }

  TimeZoneGuard zone_{"Europe/Prague"};
  FixedCalendar calendar_{{2026, 12, 14, 9, 0, 0}};
  MemoryStore store_;
  std::shared_ptr<OutputLog> log_ = std::make_shared<OutputLog>();
  RecordingView view_{log_};
  std::chrono::system_clock::time_point now_;
  std::unique_ptr<AlarmClock> clock_;
};

TEST_F(AlarmClockTest, InitialiseLoadsTheSettingsAndOpensTheSoundAndTicksWaitForIt) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  EXPECT_EQ(TickAt(Local(7, 30, 0)), Calls{}) << "a tick before the initialisation";
  clock.Initialise();
  EXPECT_EQ(clock.settings(), ArmedAt(7, 30, 0));
  EXPECT_EQ(log_->calls, Calls{"OpenSound"});
  EXPECT_EQ(TickAt(Local(7, 30, 0), 900ms),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted"}));
  EXPECT_EQ(clock.tick_flags().ringing, 1);
}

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

TEST_F(AlarmClockTest, FailingVoiceIsShownOnceAnHourAndTheClockGoesOn) {
  AlarmSettings settings;
  settings.talk = 1;
  Seed(settings);
  log_->voice_fails = true;
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(9, 0, 0)),
            (Calls{"ShowTime 09:00:00", "Speak 9 hours.", "ShowError no voice"}));
  EXPECT_EQ(TickAt(Local(9, 0, 0), 200ms), Calls{"ShowTime 09:00:00"});
  EXPECT_EQ(clock.tick_flags().hour_announced, 1);
}

TEST_F(AlarmClockTest, AcceptedSettingsCountFromTheNextTickAndLeaveARingingSoundAlone) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  TickAt(Local(7, 30, 0));
  ASSERT_EQ(clock.tick_flags().ringing, 1);
  AlarmSettings edited = ArmedAt(7, 31, 0);
  edited.talk = 1;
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
  EXPECT_EQ(log_->calls, (Calls{"CloseSound", "AlarmStopped"}));
}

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

}  // namespace
}  // namespace tockwell::testing
