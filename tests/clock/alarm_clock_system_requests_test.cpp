#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/clock/alarm_clock_fixture.h"

namespace tockwell::testing {
namespace {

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
  const auto login_entry_checked = [this] {
    for (const WindowMenu::Entry& entry : clock_->menu().Entries()) {
      if (entry.id == WindowMenu::kStartAtLogin) {
        return entry.checked;
      }
    }
    return std::optional<bool>();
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
    EXPECT_EQ(login_entry_checked(), row.listed);
    log_->calls.clear();
    EXPECT_TRUE(clock_->menu().Choose(WindowMenu::kStartAtLogin));
    EXPECT_EQ(log_->calls, row.calls);
    EXPECT_EQ(list->listed, row.listed_after);
    EXPECT_EQ(login_entry_checked(), row.listed_after && row.has_list);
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

// The system starts the clock a minute before the next ring (at once when it is nearer), whatever
// the clock did last; the close, however it comes, leaves that request with the system.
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
      {"a repeated time between its showings: the next day's",
       every_day,
       2,
       30,
       utc(2026, 10, 25, 1, 0),
       nothing,
       {ArmAt(utc(2026, 10, 26, 1, 29))}},
      {"a skipped time: moved forward by the change",
       every_day,
       2,
       30,
       utc(2027, 3, 27, 10, 0),
       nothing,
       {ArmAt(utc(2027, 3, 28, 1, 29))}},
#endif
      {"after a ring: next week",
       {1, 0, 0, 0, 0, 0, 0},
       7,
       30,
       Local(7, 29, 59),
       [this](AlarmClock&) { TickAt(Local(7, 30, 0)); },
       {ArmAt(Local(7, 29, 59)), ArmAt(Local(7, 29, 0) + 7 * kDay)}},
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
       {ArmAt(Local(7, 29, 59)), ArmAt(Local(7, 29, 0) + 7 * kDay), ArmAt(Local(7, 39, 5))}},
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
       {ArmAt(Local(7, 29, 59)), ArmAt(Local(7, 29, 0) + 7 * kDay), ArmAt(Local(7, 39, 0))}},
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
    services.started_for =
        SystemStart{row.snoozed_until ? SystemStart::Ring::kSnooze : SystemStart::Ring::kAlarm,
                    row.started_for + AlarmClock::kWakeLead.count()};
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    SetTime(row.started_at);
    clock_->Initialise();
    EXPECT_EQ(clock_->snoozed_until(), row.snoozed_until);
    const Calls calls = TickAt(row.tick);
    EXPECT_NE(std::find(calls.begin(), calls.end(), row.expected), calls.end())
        << ::testing::PrintToString(calls);
  }
}

// A start for a ring that the schedule no longer gives rings nothing, snoozes nothing and says
// nothing: the clock was closed in Prague with the alarm at 07:00 and the system starts it in New
// York for that ring (01:00 there), or the settings changed since. The system is asked for the
// true next ring at once.
TEST_F(AlarmClockWakeTest, AStartForARingTheScheduleNoLongerGivesRingsNothingAndAsksAgain) {
  const TimePoint prague_ring = Local(7, 0, 0);
  const struct {
    const char* name;
    const char* zone;
    int hour;
    bool alarm_on;
    std::optional<TimePoint> next;
  } rows[] = {
#ifndef _WIN32
      // New York's rules, which only the POSIX C library reads from TZ; 2026-12-14 07:00 EST.
      {"moved to New York while closed", "America/New_York", 7, true, 1797249600},
#endif
      {"the alarm moved to 08:00 elsewhere", "Europe/Prague", 8, true, Local(8, 0, 0)},
      {"the alarm switched off elsewhere", "Europe/Prague", 7, false, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings settings = ArmedAt(row.hour, 0, 0);
    settings.days.fill(1);
    settings.alarm_on = row.alarm_on ? 1 : 0;
    Seed(settings);
    const TimeZoneGuard zone(row.zone);
    ClockServices services = Services();
    services.started_for = SystemStart{SystemStart::Ring::kAlarm, prague_ring};
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    SetTime(prague_ring - 58);
    clock_->Initialise();
    EXPECT_EQ(clock_->snoozed_until(), std::nullopt);
    Requests();
    TickAt(prague_ring - 57);
    EXPECT_EQ(Requests(), row.next ? Calls{ArmAt(*row.next - 60)} : Calls{"Cancel"});
    for (const TimePoint at : {prague_ring, prague_ring + 5, prague_ring + 700}) {
      const Calls calls = TickAt(at);
      EXPECT_EQ(calls.size(), 1U) << ::testing::PrintToString(calls);
    }
    EXPECT_EQ(clock_->NextRing(), row.next);
    clock_.reset();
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

}  // namespace
}  // namespace tockwell::testing
