#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock/alarm_clock.h"
#include "core/registry_layout.h"
#include "tests/clock/fake_outputs.h"
#include "tests/clock/fake_system_requests.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell::testing {
namespace {

using Calls = std::vector<std::string>;
using Requests = std::vector<std::string>;

constexpr const char* kKeptAs = "/home/user/.config/tockwell/registry.db.damaged";
const std::string kDamageBox =
    std::string("ShowError The settings file was damaged and could not be read; it was kept as ") +
    kKeptAs +
    ".\nThe clock starts on its defaults, so the alarm is off until you set it again in "
    "Settings.";
const std::string kNoWeekdayBox =
    "ShowWarning The alarm is on, but no weekday is ticked: it will not ring until you tick a day "
    "in Settings.";

// What the clock tells of its settings and their store, on a Monday in Prague, with a system that
// keeps the alarm's start request.
class SettingsNoticesTest : public ::testing::Test {
 protected:
  TimePoint Local(int hour, int minute, int second) const {
    return *calendar_.ToTimePoint({2026, 12, 14, hour, minute, second});
  }

  AlarmSettings ArmedAt(int hour, int minute, int second) const {
    AlarmSettings settings;
    settings.alarm_on = 1;
    settings.days[0] = 1;
    settings.alarm_time = Local(hour, minute, second);
    settings.sound_file = u"bell.mp3";
    return settings;
  }

  void Seed(const AlarmSettings& settings) {
    EnsureStoredDefaults(store_);
    SaveSettings(store_, calendar_, settings);
  }

  AlarmClock& Open(std::optional<SystemStart> started_for = std::nullopt) {
    clock_ = std::make_unique<AlarmClock>(
        ClockServices{
            .store = store_,
            .calendar = calendar_,
            .open_voice = [log = log_] { return std::make_unique<FakeVoice>(log); },
            .open_sound = [log = log_] { return std::make_unique<FakeSound>(log); },
            .wall_clock = [this] { return now_; },
            .pause = [log = log_](
                         std::uint32_t ms) { log->calls.push_back("Pause " + std::to_string(ms)); },
            .open_wake_timer = [log = system_] { return std::make_unique<FakeWakeTimer>(log); },
            .started_for = started_for,
        },
        view_);
    return *clock_;
  }

  // The calls of one tick, with those of the ticks that run inside its boxes.
  Calls TickAt(TimePoint seconds) {
    const std::size_t from = log_->calls.size();
    now_ = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    clock_->Tick();
    return Calls(log_->calls.begin() + static_cast<std::ptrdiff_t>(from), log_->calls.end());
  }

  // The boxes among the calls, and what holds up nothing.
  static Calls Told(const Calls& calls) {
    Calls told;
    for (const std::string& call : calls) {
      if (call.starts_with("Show") && !call.starts_with("ShowTime")) {
        told.push_back(call);
      }
    }
    return told;
  }

  TimeZoneGuard zone_{"Europe/Prague"};
  FixedCalendar calendar_{{2026, 12, 14, 22, 0, 0}};
  std::shared_ptr<SystemLog> system_ = std::make_shared<SystemLog>();
  MemoryStore store_;
  std::shared_ptr<OutputLog> log_ = std::make_shared<OutputLog>();
  RecordingView view_{log_};
  std::chrono::system_clock::time_point now_;
  std::unique_ptr<AlarmClock> clock_;
};

// The user's last clock left a start request for Tuesday's alarm; since then the file was damaged
// and replaced by the defaults (alarm off). Until the user has closed the box that says so, that
// request is the only place the alarm lives.
TEST_F(SettingsNoticesTest, DamagedSettingsLeaveTheSystemsRequestUntilTheUserHasClosedTheirBox) {
  store_.ReplaceAsDamaged(kKeptAs);
  ASSERT_TRUE(EnsureStoredDefaults(store_).ok);
  AlarmClock& clock = Open();
  clock.Initialise();
  Calls inside_box;
  Requests while_open;
  log_->inside_error_box = [&] {
    inside_box = TickAt(Local(22, 0, 1));
    while_open = system_->requests;
  };
  EXPECT_EQ(Told(TickAt(Local(22, 0, 0))), Calls{kDamageBox});
  EXPECT_EQ(inside_box, Calls{"ShowTime 22:00:01"}) << "ticks go on under the box, boxless";
  EXPECT_EQ(while_open, Requests{}) << "the request was touched before the box was closed";
  EXPECT_EQ(UnseenSettingsDamage(store_), u"") << "seen once closed";
  EXPECT_EQ(Told(TickAt(Local(22, 0, 2))), Calls{});
  EXPECT_EQ(system_->requests, Requests{"Cancel"}) << "the defaults' alarm is off";
}

// The box was open when the session ended: not read. The request stays, and the clock that the
// system starts for it at 07:29:00 says it again and rings the alarm at 07:30:00, with the
// defaults' sound, while the box is still open.
TEST_F(SettingsNoticesTest, UnseenDamageOutlivesTheCloseAndTheStartForTheAlarmRingsItUnderTheBox) {
  store_.ReplaceAsDamaged(kKeptAs);
  EnsureStoredDefaults(store_);
  Open().Initialise();
  log_->inside_error_box = [&] { clock_->SessionEnds(); };
  EXPECT_EQ(Told(TickAt(Local(22, 0, 0))), Calls{kDamageBox});
  clock_->Close();
  clock_.reset();
  EXPECT_EQ(system_->requests, Requests{}) << "the close withdrew the request";
  EXPECT_EQ(UnseenSettingsDamage(store_), FromUtf8(kKeptAs));

  calendar_ = FixedCalendar({2026, 12, 15, 7, 29, 0});
  const TimePoint ring_at = *calendar_.ToTimePoint({2026, 12, 15, 7, 30, 0});
  AlarmClock& started = Open(SystemStart{SystemStart::Ring::kAlarm, ring_at});
  now_ = std::chrono::system_clock::time_point(std::chrono::seconds(ring_at - 60));
  started.Initialise();
  Calls at_the_ring;
  log_->inside_error_box = [&] {
    TickAt(ring_at - 1);
    at_the_ring = TickAt(ring_at);
  };
  EXPECT_EQ(Told(TickAt(ring_at - 60)), Calls{kDamageBox});
  EXPECT_EQ(at_the_ring, (Calls{"ShowTime 07:30:00", "Start rock_classic.mp3", "AlarmStarted"}));
  EXPECT_EQ(UnseenSettingsDamage(store_), u"");
  EXPECT_EQ(Told(TickAt(ring_at + 1)), Calls{}) << "rung once";
}

TEST_F(SettingsNoticesTest, SaveThatFailsAtTheSessionsEndOpensNoBox) {
  const std::string save_failed =
      "The settings could not be saved: the settings file registry.db: database or disk is full.";
  struct Row {
    const char* name;
    bool session_ends;
    Calls told;
  };
  const Row rows[] = {
      {"a close the user makes", false, {"ShowError " + save_failed}},
      {"a log-out, a shutdown or a termination signal",
       true,
       {"ShowFailureAtSessionEnd " + save_failed}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Seed(AlarmSettings{});
    AlarmClock& clock = Open();
    clock.Initialise();
    TickAt(Local(22, 0, 0));
    clock.AcceptSettings(ArmedAt(6, 15, 0));
    store_.FailOpens(-1, "the settings file registry.db: database or disk is full", false);
    if (row.session_ends) {
      clock.SessionEnds();
    }
    log_->calls.clear();
    clock.Close();
    store_.FailOpens(0, {});
    EXPECT_EQ(Told(log_->calls), row.told);
  }
}

// What a start finds that keeps the user's changes from being saved is told at the first tick,
// under which the ticks, and the alarm, go on; the close then tries only what the user changed.
TEST_F(SettingsNoticesTest, StoreThatCannotKeepTheSettingsIsToldAtTheFirstTickAndAtTheClose) {
  const std::string on_defaults =
      ".\nThe clock runs on its defaults, and what you change in Settings is lost when it closes.";
  const std::string as_loaded = ".\nWhat you change in Settings is lost when the clock closes.";
  struct Row {
    const char* name;
    std::function<void()> make_it_so;
    std::string start_box;
    std::string close_box;  // after a change in Settings
  };
  const Row rows[] = {
      {"a store that cannot be created", [&] { store_.refuse_create = true; },
       "ShowError Your settings cannot be kept: the key cannot be created" + on_defaults,
       "ShowError The settings could not be saved: the key cannot be created."},
      {"a store that cannot be read",
       [&] { store_.FailOpens(-1, "the settings folder /x belongs to another user", false); },
       "ShowError Your settings cannot be kept: the settings folder /x belongs to another user" +
           on_defaults,
       "ShowError The settings could not be saved: the settings folder /x belongs to another "
       "user."},
      {"a store that can be read, not written",
       [&] {
         Seed(ArmedAt(22, 0, 1));
         store_.refuse_writes = "the settings file /x: Read-only file system";
       },
       "ShowError Your settings cannot be kept: the settings file /x: Read-only file system" +
           as_loaded,
       "ShowError The settings could not be saved: the settings file /x: Read-only file system."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    clock_.reset();
    store_ = MemoryStore();
    row.make_it_so();
    EnsureStoredDefaults(store_);
    AlarmClock& clock = Open();
    log_->calls.clear();
    clock.Initialise();
    EXPECT_EQ(Told(log_->calls), Calls{}) << "told before the ticks run";
    Calls inside_box;
    log_->inside_error_box = [&] { inside_box = TickAt(Local(22, 0, 1)); };
    EXPECT_EQ(Told(TickAt(Local(22, 0, 0))), Calls{row.start_box});
    const bool armed = clock.settings().alarm_on == 1;
    EXPECT_EQ(inside_box.size() > 1 && inside_box[1] == "Start bell.mp3", armed)
        << "the alarm of settings that were read rings under the box";
    EXPECT_EQ(Told(TickAt(Local(22, 0, 2))), Calls{}) << "told once";
    clock.StopSound();

    log_->calls.clear();
    clock.Close();
    EXPECT_EQ(Told(log_->calls), Calls{}) << "nothing changed, nothing lost: no box";
    Open().Initialise();
    TickAt(Local(22, 0, 3));
    AlarmSettings edited = clock_->settings();
    edited.talk = 1;
    clock_->AcceptSettings(edited);
    log_->calls.clear();
    clock_->Close();
    EXPECT_EQ(Told(log_->calls), Calls{row.close_box});
  }
}

// The dialog takes an alarm that is on with no weekday ticked; the clock keeps it as chosen and
// says once that it will not ring, at the OK that makes it so and at a start that finds it so.
TEST_F(SettingsNoticesTest, AnAlarmThatNoWeekdayLetsRingIsKeptAndToldOnce) {
  AlarmSettings no_day = ArmedAt(7, 30, 0);
  no_day.days[0] = 0;
  AlarmSettings undetermined_day = no_day;
  undetermined_day.days[3] = 2;  // shown undetermined, and off
  AlarmSettings off = no_day;
  off.alarm_on = 0;
  const AlarmSettings with_a_day = ArmedAt(7, 30, 0);

  Seed(no_day);
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(Told(TickAt(Local(22, 0, 0))), Calls{kNoWeekdayBox});
  EXPECT_EQ(Told(TickAt(Local(22, 0, 1))), Calls{});

  struct Step {
    const char* name;
    AlarmSettings accepted;
    Calls told;
  };
  const Step steps[] = {
      {"OK leaving it so", no_day, {}},
      {"a day ticked", with_a_day, {}},
      {"the day cleared again", no_day, {kNoWeekdayBox}},
      {"switched off", off, {}},
      {"on again, with only an undetermined day", undetermined_day, {kNoWeekdayBox}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    log_->calls.clear();
    clock.AcceptSettings(step.accepted);
    EXPECT_EQ(Told(log_->calls), step.told);
    EXPECT_EQ(clock.settings(), step.accepted);
  }
}

}  // namespace
}  // namespace tockwell::testing
