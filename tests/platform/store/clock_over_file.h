#pragma once

#include <chrono>
#include <memory>

#include "clock/alarm_clock.h"
#include "platform/store/sqlite_store.h"
#include "tests/clock/fake_outputs.h"

namespace tockwell::testing {

// The engine over the user's real settings file, as the program starts it (the defaults ensured
// first), with outputs that record and a wall clock that stands at one instant.
class ClockOverFile {
 public:
  ClockOverFile(const LocalCalendar& calendar, TimePoint now)
      : store_(DefaultRegistryPath()), clock_(Services(calendar, now), view_) {}

  AlarmClock& clock() { return clock_; }
  OutputLog& log() { return *log_; }

 private:
  ClockServices Services(const LocalCalendar& calendar, TimePoint now) {
    EnsureStoredDefaults(store_);
    const auto instant = std::chrono::system_clock::time_point(std::chrono::seconds(now));
    return ClockServices{.store = store_,
                         .calendar = calendar,
                         .open_voice = [log = log_] { return std::make_unique<FakeVoice>(log); },
                         .open_sound = [log = log_] { return std::make_unique<FakeSound>(log); },
                         .wall_clock = [instant] { return instant; },
                         .pause = [](std::uint32_t) {}};
  }

  SqliteStore store_;
  std::shared_ptr<OutputLog> log_ = std::make_shared<OutputLog>();
  RecordingView view_{log_};
  AlarmClock clock_;
};

}  // namespace tockwell::testing
