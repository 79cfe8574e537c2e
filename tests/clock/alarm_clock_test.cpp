#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/clock/fake_outputs.h"
#include "tests/clock/fake_system_requests.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"
#include "tests/support/translation_guard.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;

const std::string kSoundError =
    "ShowError Unrecognized sound file format. \nPlease choose another sound file.";
const std::string kNoDeviceError =
    "ShowError No sound device could be opened. \nPlease check the computer's sound output.";

// A Monday in Prague, a clock that moves only when told, and outputs that record.
class AlarmClockTest : public ::testing::Test {
 protected:
  AlarmClockTest() { EnsureStoredDefaults(store_); }

  TimePoint Local(int hour, int minute, int second) const {
    return *calendar_.ToTimePoint({2026, 12, 14, hour, minute, second});
  }

  // A clock still open would save over the seed when it closes.
  void Seed(const AlarmSettings& settings) {
    clock_.reset();
    SaveSettings(store_, calendar_, settings);
  }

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

  ClockServices Services() {
    return ClockServices{
        .store = store_,
        .calendar = calendar_,
        .open_voice = [log = log_] { return std::make_unique<FakeVoice>(log); },
        .open_sound = [log = log_] { return std::make_unique<FakeSound>(log); },
        .wall_clock = [this] { return now_; },
        .pause =
            [log = log_](std::uint32_t ms) { log->calls.push_back("Pause " + std::to_string(ms)); },
        // A system that keeps the alarm's start request: closing says nothing about it.
        .open_wake_timer = [log = system_] { return std::make_unique<FakeWakeTimer>(log); },
    };
  }

  AlarmClock& Open() {
    clock_ = std::make_unique<AlarmClock>(Services(), view_);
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
  std::shared_ptr<SystemLog> system_ = std::make_shared<SystemLog>();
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

TEST_F(AlarmClockTest, VoiceFailureReportedLaterIsShownAtTheNextTickAndNeverOverAnotherBox) {
  AlarmSettings settings;
  settings.talk = 1;
  Seed(settings);
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(9, 0, 0)), (Calls{"ShowTime 09:00:00", "Speak 9 hours."}));
  log_->later_voice_failure = u"no voice";
  EXPECT_EQ(TickAt(Local(9, 0, 1)), (Calls{"ShowTime 09:00:01", "ShowError no voice"}));
  EXPECT_EQ(TickAt(Local(9, 0, 2)), Calls{"ShowTime 09:00:02"});

  // A tick inside the open box finds another failure: it waits until the box is closed.
  log_->later_voice_failure = u"first";
  log_->inside_error_box = [this] {
    log_->later_voice_failure = u"second";
    SetTime(Local(9, 0, 4));
    clock_->Tick();
  };
  EXPECT_EQ(TickAt(Local(9, 0, 3)),
            (Calls{"ShowTime 09:00:03", "ShowError first", "ShowTime 09:00:04", "ErrorBoxClosed"}));
  EXPECT_EQ(TickAt(Local(9, 0, 5)), (Calls{"ShowTime 09:00:05", "ShowError second"}));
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
// The night the clocks go back in Prague, 02:30:00 shows twice: at 00:30 and at 01:30 UTC. Each
// showing that the clock did not see rings late, as the next ring it woke the computer for.
TEST_F(AlarmClockTest, UnseenShowingOfARepeatedAlarmTimeRingsLate) {
  AlarmSettings settings = ArmedAt(2, 30, 0);
  settings.days.fill(1);
  const TimePoint first_showing = 1792888200;  // 2026-10-25 00:30:00 UTC
  for (const TimePoint showing : {first_showing, first_showing + 3600}) {
    SCOPED_TRACE(showing);
    Seed(settings);
    AlarmClock& clock = Open();
    clock.Initialise();
    TickAt(showing - 1);
    EXPECT_EQ(clock.NextRing(), showing);
    EXPECT_EQ(TickAt(showing + 5), (Calls{"ShowTime 02:30:05", "Start bell.mp3", "AlarmStarted"}));
    EXPECT_EQ(clock.alarm_due(), showing);
  }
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

// A store held by another process past its busy timeout, then free again, or never.
TEST_F(AlarmClockTest, BusyStoreAtStartIsTriedAgainAndNeverOverwrittenWithDefaults) {
  const std::string busy = "the settings file registry.db: database is locked";
  const std::string load_failed = "ShowError The settings could not be read: " + busy +
                                  ".\nThe clock runs on its defaults and saves only what you "
                                  "change in Settings.";
  AlarmSettings user = ArmedAt(6, 15, 0);
  user.days = {1, 1, 1, 1, 1, 0, 0};
  user.talk = 1;
  struct Row {
    const char* name;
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
    store_.FailOpens(0, {});
    clock.Close();
    AlarmSettings stored = Stored();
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

  AlarmSettings edited = clock.settings();
  edited.talk = 1;
  edited.days[5] = 1;  // Saturday
  clock.AcceptSettings(edited);
  edited.talk = 0;  // changed back: still the user's choice
  clock.AcceptSettings(edited);
  clock.Close();

  AlarmSettings expected = user;
  expected.days[5] = 1;
  AlarmSettings stored = Stored();
  stored.alarm_time = expected.alarm_time;
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(calendar_.FieldsOf(Stored().alarm_time).minute, 15);
}

TEST_F(AlarmClockTest, SaveThatFailsIsTriedAgainThenReportedWithItsReason) {
  struct Row {
    const char* name;
    int failing_opens;
    Calls close_calls;
    bool saved;
  };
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
    store_.FailOpens(row.failing_opens, "attempt to write a readonly database");
    log_->calls.clear();
    clock.Close();
    store_.FailOpens(0, {});
    EXPECT_EQ(log_->calls, row.close_calls);
    EXPECT_EQ(Stored().alarm_on == 1, row.saved);
  }
}

// The alarm at 23:55:00 on Mondays only, snoozed at 23:55:03: the snoozed ring falls at
// 00:05:03 on Tuesday, whose flag is off.
TEST_F(AlarmClockTest, SnoozeSilencesAndRingsTheSameFileOnceTenMinutesLaterWhateverTheDay) {
  const TimePoint rang = Local(23, 55, 0);
  const TimePoint snoozed = Local(23, 55, 3);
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

    TickAt(Local(0, 0, 0) + 86400);
    log_->calls.clear();
    row.meanwhile();
    EXPECT_EQ(log_->calls, row.meanwhile_calls);
    EXPECT_EQ(TickAt(due - 1), Calls{"ShowTime 00:05:02"});
    EXPECT_EQ(TickAt(due), row.due_calls);
    EXPECT_EQ(clock.snoozed_until(), std::nullopt);
    if (clock.tick_flags().ringing != 0) {
      EXPECT_EQ(clock.alarm_due(), due);
      clock.StopSound();
    }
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
  clock.AcceptSettings(ArmedAt(7, 35, 0));
  EXPECT_EQ(clock.snoozed_until(), Local(7, 40, 0)) << "Settings OK keeps the snooze";
  EXPECT_EQ(TickAt(Local(7, 35, 0)),
            (Calls{"ShowTime 07:35:00", "SnoozeEnded", "Start bell.mp3", "AlarmStarted"}));
  EXPECT_EQ(clock.alarm_due(), Local(7, 35, 0));
  clock.StopSound();
  EXPECT_EQ(TickAt(Local(7, 40, 0)), Calls{"ShowTime 07:40:00"});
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
      {"a repeated time between its showings",
       1,
       {1, 1, 1, 1, 1, 1, 1},
       2,
       30,
       utc(2026, 10, 25, 1, 0),
       utc(2026, 10, 25, 1, 30)},
      {"a skipped time: the day after",
       1,
       {1, 1, 1, 1, 1, 1, 1},
       2,
       30,
       utc(2027, 3, 27, 10, 0),
       utc(2027, 3, 29, 0, 30)},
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

// The window menu that both front ends draw, with the labels they show.
TEST_F(AlarmClockTest, WindowMenuOffersTheSnoozeOnlyWhileTheAlarmRings) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = Open();
  clock.Initialise();
  const auto shown = [&clock] {
    std::vector<std::string> entries;
    for (const WindowMenu::Entry& entry : clock.menu().Entries()) {
      entries.push_back(std::to_string(entry.id) + " " + *ToUtf8(std::u16string(entry.label)) +
                        (entry.enabled ? "" : " (greyed)") +
                        (entry.checked ? (*entry.checked ? " [x]" : " [ ]") : ""));
    }
    return entries;
  };
  const Calls silent{"16 &About MFCTockwell...", "32 S&nooze 10 minutes (greyed)",
                     "48 &Start at log-in [ ]"};
  EXPECT_EQ(shown(), silent);
  TickAt(Local(7, 30, 0));
  EXPECT_EQ(log_->menu_changes, 1) << "a menu drawn ahead learns that the snooze is possible";
  EXPECT_EQ(shown(), (Calls{"16 &About MFCTockwell...", "32 S&nooze 10 minutes",
                            "48 &Start at log-in [ ]"}));
  log_->calls.clear();
  EXPECT_TRUE(clock.menu().Choose(WindowMenu::kSnooze));
  EXPECT_EQ(log_->calls, (Calls{"Stop", "AlarmStopped", "SnoozedUntil 07:40:00"}));
  EXPECT_EQ(log_->menu_changes, 2);
  EXPECT_EQ(shown(), silent);
  log_->calls.clear();
  EXPECT_TRUE(clock.menu().Choose(WindowMenu::kAbout));
  EXPECT_EQ(log_->calls, Calls{"ShowAbout"});
  EXPECT_FALSE(clock.menu().Choose(0xF060)) << "the system's own entries are not the clock's";
}

// The check entry shows the system's list as it stands, and choosing it changes that list.
TEST_F(AlarmClockTest, StartAtLoginEntryChangesTheSystemsListOrSaysWhyNot) {
  const struct {
    const char* name;
    bool has_list;
    bool listed;
    std::string refusal;
    Calls calls;
    bool listed_after;
  } rows[] = {
      {"put on the list", true, false, {}, {}, true},
      {"taken off the list", true, true, {}, {}, false},
      {"refused",
       true,
       false,
       "the folder is read-only",
       {"ShowError The clock could not be set to start at log-in: the folder is read-only."},
       false},
      {"refused to take it off",
       true,
       true,
       "the folder is read-only",
       {"ShowError The clock could not be kept from starting at log-in: the folder is "
        "read-only."},
       true},
      {"no list on this system",
       false,
       false,
       {},
       {"ShowError This system has no list of programs that start at log-in."},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto list = std::make_shared<LoginList>(LoginList{row.listed, row.refusal});
    ClockServices services = Services();
    if (row.has_list) {
      services.open_login_start = [list] { return std::make_unique<FakeLoginStart>(list); };
    }
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    clock_->Initialise();
    EXPECT_EQ(clock_->menu().Entries().back().checked, row.listed);
    log_->calls.clear();
    EXPECT_TRUE(clock_->menu().Choose(WindowMenu::kStartAtLogin));
    EXPECT_EQ(log_->calls, row.calls);
    EXPECT_EQ(list->listed, row.listed_after);
    EXPECT_EQ(clock_->menu().Entries().back().checked, row.listed_after && row.has_list);
  }
}

// A box is modal and the clock ticks inside it: a voice failure found meanwhile waits for the
// box to close instead of stacking a second box on it, whichever box the clock opened.
TEST_F(AlarmClockTest, EveryBoxTheClockOpensKeepsAVoiceFailureWaiting) {
  AlarmSettings settings = ArmedAt(7, 30, 0);
  settings.talk = 1;
  const struct {
    const char* name;
    std::function<void(AlarmClock&)> open;
    std::string box;
  } rows[] = {
      {"the about box", [](AlarmClock& clock) { clock.menu().Choose(WindowMenu::kAbout); },
       "ShowAbout"},
      {"a log-in list that cannot change",
       [](AlarmClock& clock) { clock.menu().Choose(WindowMenu::kStartAtLogin); },
       "ShowError This system has no list of programs that start at log-in."},
      {"a missed alarm",
       [this](AlarmClock&) {
         SetTime(Local(7, 29, 0));
         clock_->Tick();
         SetTime(Local(7, 45, 0));
         clock_->Tick();
       },
       "ShowMissedAlarm The alarm of 07:30:00 was missed: the clock could not ring it at its "
       "time."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(settings);
    AlarmClock& clock = Open();
    clock.Initialise();
    log_->inside_error_box = [this] {
      log_->later_voice_failure = u"no voice";
      SetTime(Local(8, 0, 1));
      clock_->Tick();
    };
    log_->calls.clear();
    row.open(clock);
    SetTime(Local(8, 0, 2));
    clock.Tick();
    const Calls& calls = log_->calls;
    const auto box = std::find(calls.begin(), calls.end(), row.box);
    ASSERT_NE(box, calls.end());
    const auto closed = std::find(box, calls.end(), "ErrorBoxClosed");
    ASSERT_NE(closed, calls.end());
    EXPECT_EQ(std::count(box, closed, "ShowError no voice"), 0) << "shown over the open box";
    EXPECT_EQ(std::count(closed, calls.end(), "ShowError no voice"), 1) << "once it closed";
  }
}

// The same clock, with the system's wake timer and awake hold.
class AlarmClockWakeTest : public AlarmClockTest {
 protected:
  AlarmClock& OpenWithSystem() {
    ClockServices services = Services();
    services.open_wake_timer = [log = system_] { return std::make_unique<FakeWakeTimer>(log); };
    services.open_awake_hold = [log = system_] { return std::make_unique<FakeAwakeHold>(log); };
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    clock_->Initialise();
    return *clock_;
  }
  Calls Requests() { return std::exchange(system_->requests, {}); }
  std::string ArmAt(TimePoint wake) { return "Arm " + std::to_string(wake); }
};

// Asked when the next ring moves, and only then: the first tick, Settings OK, each ring, the
// alarm switched off, the close.
TEST_F(AlarmClockWakeTest, AsksToWakeAMinuteBeforeEachNextRingAndHoldsTheComputerWhileItRings) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = OpenWithSystem();
  TickAt(Local(6, 0, 0));
  EXPECT_EQ(Requests(), Calls{ArmAt(Local(7, 29, 0))});
  TickAt(Local(6, 0, 1));
  EXPECT_EQ(Requests(), Calls{}) << "nothing moved";

  clock.AcceptSettings(ArmedAt(7, 45, 0));
  EXPECT_EQ(Requests(), Calls{ArmAt(Local(7, 44, 0))});
  TickAt(Local(7, 44, 0));
  EXPECT_EQ(Requests(), Calls{"Hold system"}) << "woken for the alarm, it must stay awake";

  TickAt(Local(7, 45, 0));
  const TimePoint next_monday = *calendar_.ToTimePoint({2026, 12, 21, 7, 44, 0});
  EXPECT_EQ(Requests(), (Calls{"Hold system+display", ArmAt(next_monday)}));
  clock.StopSound();
  EXPECT_EQ(Requests(), Calls{"Hold none"});

  AlarmSettings off = ArmedAt(7, 45, 0);
  off.alarm_on = 0;
  clock.AcceptSettings(off);
  EXPECT_EQ(Requests(), Calls{"Cancel"});
  clock.AcceptSettings(ArmedAt(7, 45, 0));
  EXPECT_EQ(Requests(), Calls{ArmAt(next_monday)});
  clock.Close();
  EXPECT_EQ(Requests(), Calls{}) << "the system starts the closed clock for its alarm";
}

// The system starts the clock a minute before the next ring, whatever the clock did last; the
// close, however it comes, leaves that request with the system.
TEST_F(AlarmClockWakeTest, TheSystemsStartRequestIsAMinuteBeforeTheNextRingAndOutlivesTheClose) {
  constexpr TimePoint kDay = 86400;
#ifndef _WIN32
  const auto utc = [](int year, unsigned month, unsigned day, int hour, int minute) {
    const std::chrono::sys_days date{std::chrono::year{year} / std::chrono::month{month} /
                                     std::chrono::day{day}};
    return TimePoint{date.time_since_epoch() / std::chrono::seconds(1) + hour * 3600 + minute * 60};
  };
#endif
  const std::array<std::int32_t, 7> every_day{1, 1, 1, 1, 1, 1, 1};
  struct Row {
    const char* name;
    std::array<std::int32_t, 7> days;  // Monday first
    int hour;
    int minute;
    TimePoint now;
    // What the clock does after its first tick, before it closes.
    std::function<void(AlarmClock&)> then;
    Calls expected;
  };
  const auto nothing = [](AlarmClock&) {};
  const Row rows[] = {
      {"later today",
       {1, 0, 0, 0, 0, 0, 0},
       7,
       30,
       Local(6, 0, 0),
       nothing,
       {ArmAt(Local(7, 29, 0))}},
      {"the next allowed weekday",
       {0, 0, 1, 0, 0, 0, 0},
       7,
       30,
       Local(6, 0, 0),
       nothing,
       {ArmAt(Local(7, 29, 0) + 2 * kDay)}},
      {"an alarm at midnight: the day before",
       every_day,
       0,
       0,
       Local(6, 0, 0),
       nothing,
       {ArmAt(Local(0, 0, 0) + kDay - 60)}},
#ifndef _WIN32
      // Prague's rules, which only the POSIX C library reads from TZ.
      {"a repeated time: its first showing",
       every_day,
       2,
       30,
       utc(2026, 10, 24, 10, 0),
       nothing,
       {ArmAt(utc(2026, 10, 25, 0, 29))}},
      {"a repeated time between its showings",
       every_day,
       2,
       30,
       utc(2026, 10, 25, 1, 0),
       nothing,
       {ArmAt(utc(2026, 10, 25, 1, 29))}},
      {"a skipped time: the day after",
       every_day,
       2,
       30,
       utc(2027, 3, 27, 10, 0),
       nothing,
       {ArmAt(utc(2027, 3, 29, 0, 29))}},
#endif
      {"after a ring: next week",
       {1, 0, 0, 0, 0, 0, 0},
       7,
       30,
       Local(7, 29, 59),
       [this](AlarmClock&) { TickAt(Local(7, 30, 0)); },
       {ArmAt(Local(7, 29, 0)), ArmAt(Local(7, 29, 0) + 7 * kDay)}},
      {"a snooze: ten minutes on, also after the close",
       {1, 0, 0, 0, 0, 0, 0},
       7,
       30,
       Local(7, 29, 59),
       [this](AlarmClock& clock) {
         TickAt(Local(7, 30, 0));
         SetTime(Local(7, 30, 5));
         clock.Snooze();
         TickAt(Local(7, 30, 6));
       },
       {ArmAt(Local(7, 29, 0)), ArmAt(Local(7, 29, 0) + 7 * kDay), ArmAt(Local(7, 39, 5))}},
      {"switched off: removed",
       {1, 0, 0, 0, 0, 0, 0},
       7,
       30,
       Local(6, 0, 0),
       [this](AlarmClock& clock) {
         AlarmSettings off = ArmedAt(7, 30, 0);
         off.alarm_on = 0;
         clock.AcceptSettings(off);
       },
       {ArmAt(Local(7, 29, 0)), "Cancel"}},
      {"switched off with a snooze pending: the snooze stays",
       {1, 0, 0, 0, 0, 0, 0},
       7,
       30,
       Local(7, 29, 59),
       [this](AlarmClock& clock) {
         TickAt(Local(7, 30, 0));
         clock.Snooze();
         TickAt(Local(7, 30, 1));
         AlarmSettings off = ArmedAt(7, 30, 0);
         off.alarm_on = 0;
         clock.AcceptSettings(off);
       },
       {ArmAt(Local(7, 29, 0)), ArmAt(Local(7, 29, 0) + 7 * kDay), ArmAt(Local(7, 39, 0))}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings settings = ArmedAt(row.hour, row.minute, 0);
    settings.days = row.days;
    Seed(settings);
    Requests();
    AlarmClock& clock = OpenWithSystem();
    TickAt(row.now);
    row.then(clock);
    clock.Close();
    clock_.reset();
    Calls requests = Requests();
    std::erase_if(requests, [](const std::string& request) { return request.starts_with("Hold"); });
    EXPECT_EQ(requests, row.expected);
  }
}

// The system starts the clock a minute before the ring it holds: a snooze that a closed clock left
// with it, or the alarm's own. A start that came late (the computer woke late, or was off and the
// start was made up at the next log-in) rings up to ten minutes late, and reports it missed later.
TEST_F(AlarmClockWakeTest, AClockStartedForARingRingsItLateOrReportsItMissed) {
  const struct {
    const char* name;
    TimePoint started_for;
    // When the clock started, and then its first tick.
    TimePoint started_at;
    std::optional<TimePoint> snoozed_until;
    TimePoint tick;
    std::string expected;
  } rows[] = {
      {"a snooze, on time", Local(7, 39, 0), Local(7, 39, 0), Local(7, 40, 0), Local(7, 40, 0),
       "Start bell.mp3"},
      {"a snooze, started late within ten minutes", Local(7, 39, 0), Local(7, 39, 0),
       Local(7, 40, 0), Local(7, 45, 0), "Start bell.mp3"},
      {"a snooze, started too late", Local(7, 39, 0), Local(7, 39, 0), Local(7, 40, 0),
       Local(7, 55, 0),
       "ShowMissedAlarm The alarm of 07:40:00 was missed: the clock could not ring it at its "
       "time."},
      {"the alarm's own ring", Local(7, 29, 0), Local(7, 29, 0), std::nullopt, Local(7, 30, 0),
       "Start bell.mp3"},
      {"the alarm's own ring, started late within ten minutes", Local(7, 29, 0), Local(7, 38, 0),
       std::nullopt, Local(7, 38, 0), "Start bell.mp3"},
      {"the alarm's own ring, started too late", Local(7, 29, 0), Local(7, 41, 0), std::nullopt,
       Local(7, 41, 0),
       "ShowMissedAlarm The alarm of 07:30:00 was missed: the clock could not ring it at its "
       "time."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(ArmedAt(7, 30, 0));
    ClockServices services = Services();
    services.started_for = row.started_for;
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    SetTime(row.started_at);
    clock_->Initialise();
    EXPECT_EQ(clock_->snoozed_until(), row.snoozed_until);
    const Calls calls = TickAt(row.tick);
    EXPECT_NE(std::find(calls.begin(), calls.end(), row.expected), calls.end())
        << ::testing::PrintToString(calls);
  }
}

// The user learns at the close, once, that the alarm will not ring while the clock is closed:
// only where a ring is due and the system will not start the clock for it.
TEST_F(AlarmClockWakeTest, TheCloseTellsWhenTheSystemWillNotKeepTheAlarm) {
  const std::string not_held =
      "ShowAlarmNotHeld The alarm will not ring while Tockwell is closed: this system cannot "
      "start Tockwell for it. Start Tockwell again before the alarm is due.";
  enum class System { kKeeps, kOnlyWhileRunning, kNone };
  const struct {
    const char* name;
    System system;
    bool alarm_on;
    bool snoozed;
    bool tick_first;
    Calls told;
  } rows[] = {
      {"kept by the system", System::kKeeps, true, false, true, {}},
      {"kept, closed before its first tick", System::kKeeps, true, false, false, {}},
      {"a timer that ends with the program",
       System::kOnlyWhileRunning,
       true,
       false,
       true,
       {not_held}},
      {"no timer at all", System::kNone, true, false, true, {not_held}},
      {"the alarm off", System::kOnlyWhileRunning, false, false, true, {}},
      {"the alarm off, a snooze pending", System::kOnlyWhileRunning, false, true, true, {not_held}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings settings = ArmedAt(7, 30, 0);
    Seed(settings);
    system_->outlives_the_clock = row.system == System::kKeeps;
    ClockServices services = Services();
    if (row.system == System::kNone) {
      services.open_wake_timer = nullptr;
    }
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    AlarmClock& clock = *clock_;
    clock.Initialise();
    SetTime(Local(7, 29, 59));
    if (row.tick_first) {
      TickAt(Local(7, 29, 59));
    }
    if (row.snoozed) {
      TickAt(Local(7, 30, 0));
      clock.Snooze();
    }
    if (!row.alarm_on) {
      settings.alarm_on = 0;
      clock.AcceptSettings(settings);
    }
    log_->calls.clear();
    clock.Close();
    Calls told = log_->calls;
    std::erase_if(told, [](const std::string& call) { return !call.starts_with("ShowAlarm"); });
    EXPECT_EQ(told, row.told);
  }
}

// The sound opens in the background while the next ring moves on: the hold goes from the wake to
// the ring's end without a gap, and a start that fails or is stopped before it plays lets go.
TEST_F(AlarmClockWakeTest, TheHoldLastsThroughASoundThatIsStillStarting) {
  const struct {
    const char* name;
    std::function<void(AlarmClock&)> end;
  } rows[] = {
      {"it plays, then stops",
       [this](AlarmClock& clock) {
         log_->sound_status = SoundStatus::kPlaying;
         TickAt(Local(7, 30, 1));
         EXPECT_EQ(Requests(), Calls{});
         clock.StopSound();
       }},
      {"stopped while starting", [](AlarmClock& clock) { clock.StopSound(); }},
      {"the start fails",
       [this](AlarmClock&) {
         log_->sound_status = SoundStatus::kNoDevice;
         TickAt(Local(7, 30, 1));
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(ArmedAt(7, 30, 0));
    log_->sound_status = SoundStatus::kStarting;
    AlarmClock& clock = OpenWithSystem();
    TickAt(Local(7, 29, 30));
    Requests();
    TickAt(Local(7, 30, 0));
    const TimePoint next_monday = *calendar_.ToTimePoint({2026, 12, 21, 7, 29, 0});
    EXPECT_EQ(Requests(), (Calls{"Hold system+display", ArmAt(next_monday)}));
    row.end(clock);
    EXPECT_EQ(Requests(), Calls{"Hold none"});
    clock.Close();
  }
}

// Told once, to the user who switched the alarm on; never at the start or at a tick.
TEST_F(AlarmClockWakeTest, ARefusedWakeIsToldOnceAfterTheAlarmIsSwitchedOn) {
  system_->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no timers here"};
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = OpenWithSystem();
  EXPECT_EQ(TickAt(Local(6, 0, 0)), Calls{"ShowTime 06:00:00"});

  AlarmSettings off = ArmedAt(7, 30, 0);
  off.alarm_on = 0;
  clock.AcceptSettings(off);
  clock.AcceptSettings(ArmedAt(7, 30, 0));
  EXPECT_EQ(TickAt(Local(6, 0, 1)),
            (Calls{"ShowTime 06:00:01",
                   "ShowCannotWake This computer will not be woken for the alarm: keep it awake "
                   "until it rings.\n\nThe system's answer: no timers here."}));
  EXPECT_EQ(TickAt(Local(6, 0, 2)), Calls{"ShowTime 06:00:02"});
  clock.AcceptSettings(ArmedAt(7, 35, 0));
  EXPECT_EQ(TickAt(Local(6, 0, 3)), Calls{"ShowTime 06:00:03"}) << "still on: not told again";
}

// On Windows the refusal is a box: a voice failure found by the ticks inside it waits for it.
TEST_F(AlarmClockWakeTest, ARefusedWakeIsABoxThatAVoiceFailureWaitsFor) {
  system_->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no timers here"};
  AlarmSettings off = ArmedAt(7, 30, 0);
  off.alarm_on = 0;
  Seed(off);
  AlarmClock& clock = OpenWithSystem();
  clock.AcceptSettings(ArmedAt(7, 30, 0));
  log_->inside_error_box = [this] {
    log_->later_voice_failure = u"no voice";
    SetTime(Local(6, 0, 1));
    clock_->Tick();
  };
  const Calls inside_and_after = TickAt(Local(6, 0, 0));
  EXPECT_EQ(std::count(inside_and_after.begin(), inside_and_after.end(), "ShowError no voice"), 0);
  EXPECT_EQ(TickAt(Local(6, 0, 2)), (Calls{"ShowTime 06:00:02", "ShowError no voice"}));
}

// The wake for next Monday, asked after the ring, is refused where the earlier one was taken:
// no timer stands any more, and the user hears of it once.
TEST_F(AlarmClockWakeTest, AWakeRefusedAfterARingIsToldOnce) {
  const std::string cannot_wake =
      "ShowCannotWake This computer will not be woken for the alarm: keep it awake until it "
      "rings.\n\nThe system's answer: the manager gave up.";
  Seed(ArmedAt(7, 30, 0));
  OpenWithSystem();
  EXPECT_EQ(TickAt(Local(6, 0, 0)), Calls{"ShowTime 06:00:00"}) << "armed";
  system_->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"the manager gave up"};
  EXPECT_EQ(TickAt(Local(7, 30, 0)),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted", cannot_wake}));
  EXPECT_EQ(TickAt(Local(7, 30, 1)), Calls{"ShowTime 07:30:01"});
  clock_->AcceptSettings(ArmedAt(7, 45, 0));
  EXPECT_EQ(TickAt(Local(7, 30, 2)), Calls{"ShowTime 07:30:02"}) << "the same answer again";
}

// The hour in the user's language, said by a voice of that language in its plural forms; a voice
// that speaks none of the user's languages says the English sentence, which is the tick's own.
TEST_F(AlarmClockTest, TheHourIsSaidInTheLanguageOfTheVoice) {
  struct Row {
    std::string user;
    std::string voice;
    std::vector<std::pair<int, std::string>> said;
  };
  const Row rows[] = {
      {"cs",
       "cs",
       {{1, "1 hodina."}, {2, "2 hodiny."}, {5, "5 hodin."}, {21, "21 hodin."}, {0, "0 hodin."}}},
      {"de", "de", {{1, "1 Uhr."}, {2, "2 Uhr."}, {5, "5 Uhr."}, {21, "21 Uhr."}, {0, "0 Uhr."}}},
      {"cs",
       "en",
       {{1, "1 hours."}, {2, "2 hours."}, {5, "5 hours."}, {21, "21 hours."}, {0, "0 hours."}}},
  };
  AlarmSettings talking;
  talking.talk = 1;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user + " with a voice of " + row.voice);
    Seed(talking);
    const TranslationGuard language({row.user});
    ClockServices services = Services();
    services.open_voice = [log = log_, voice = row.voice] {
      return std::make_unique<FakeVoice>(log, voice);
    };
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    clock_->Initialise();
    for (const auto& [hour, said] : row.said) {
      EXPECT_EQ(TickAt(Local(hour, 0, 0)),
                (Calls{"ShowTime " + *ToUtf8(FormatTimeText({hour, 0, 0, 1})), "Speak " + said}));
      TickAt(Local(hour, 1, 0));
    }
    clock_.reset();
  }
}

// The engine's own messages, those it words and those that the tick and the ring hand it in
// English, are shown in the user's language, their placeholders filled.
TEST_F(AlarmClockTest, ItsMessagesAndMenuAreInTheUsersLanguage) {
  const TranslationGuard language({"de"});
  Seed(ArmedAt(7, 30, 0));
  log_->sound_starts = false;
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(7, 30, 0)),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "Pause 1000",
                   "ShowError Unbekanntes Format der Audiodatei. \nBitte wählen Sie eine andere "
                   "Audiodatei."}));
  TickAt(Local(7, 29, 0));
  EXPECT_EQ(TickAt(Local(7, 45, 0)),
            (Calls{"ShowTime 07:45:00",
                   "ShowMissedAlarm Der Wecker um 07:30:00 wurde verpasst: "
                   "Die Uhr konnte ihn nicht zu seiner Zeit klingeln lassen."}));
  std::vector<std::u16string> labels;
  for (const WindowMenu::Entry& entry : clock.menu().Entries()) {
    labels.push_back(entry.label);
  }
  EXPECT_EQ(labels,
            (std::vector<std::u16string>{u"&Info zu MFCTockwell...", u"Sch&lummern für 10 Minuten",
                                         u"Beim &Anmelden starten"}));
}

}  // namespace
}  // namespace tockwell::testing
