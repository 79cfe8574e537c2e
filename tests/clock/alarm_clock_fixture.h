#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clock/alarm_clock.h"
#include "tests/clock/fake_outputs.h"
#include "tests/clock/fake_system_requests.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell::testing {

using Calls = std::vector<std::string>;

inline const std::string kSoundError =
    "ShowError Unrecognized sound file format. \nPlease choose another sound file.";
inline const std::string kNoDeviceError =
    "ShowError No sound device could be opened. \nPlease check the computer's sound output.";

// A Monday in Prague, a clock that moves only when told, and outputs that record. One class for
// the tests of every alarm_clock_*_test.cpp, since GoogleTest takes a test suite's tests across
// files only when they share their fixture's class.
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

  void SetTime(TimePoint seconds, std::chrono::milliseconds into_it = {}) {
    now_ = std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) + into_it;
  }

  // The calls of the given ticks alone.
  Calls TickAt(TimePoint seconds, std::chrono::milliseconds into_it = {}) {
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

}  // namespace tockwell::testing
