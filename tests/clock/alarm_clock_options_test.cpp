#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/alarm_options_store.h"
#include "core/registry_layout.h"
#include "tests/clock/alarm_clock_fixture.h"
#include "tests/support/translation_guard.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;
using Languages = std::vector<std::string>;
constexpr TimePoint kDay = 86400;

// The clock with its options stored before it starts, and every request to the system it makes:
// the start request, the awake hold and the output's loudness.
class AlarmClockOptionsTest : public AlarmClockTest {
 protected:
  void Seed(const AlarmSettings& settings, const AlarmOptions& options = {}) {
    AlarmClockTest::Seed(settings);
    SaveOptions(store_, options);
  }

  AlarmClock& OpenWithSystem() {
    ClockServices services = Services();
    services.open_awake_hold = [log = system_] { return std::make_unique<FakeAwakeHold>(log); };
    services.open_output_loudness = [log = system_] {
      return std::make_unique<FakeOutputLoudness>(log);
    };
    clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
    clock_->Initialise();
    return *clock_;
  }

  Calls Requests() { return std::exchange(system_->requests, {}); }
  // The output's loudness alone among the requests.
  Calls LoudnessRequests() {
    Calls loudness;
    for (const std::string& request : Requests()) {
      if (request.starts_with("Raise") || request == "Restore") {
        loudness.push_back(request);
      }
    }
    return loudness;
  }
  static std::string ArmAt(TimePoint wake) { return "Arm " + std::to_string(wake); }

  AlarmOptions StoredOptions() {
    AlarmOptions options;
    LoadOptions(store_, options);
    return options;
  }

  std::string Shown(TimePoint instant) const {
    return "ShowTime " + *ToUtf8(FormatTimeText(calendar_.FieldsOf(instant)));
  }

  // One entry of the window menu as it would be drawn.
  std::string Entry(WindowMenu::Command id) {
    for (const WindowMenu::Entry& entry : clock_->menu().Entries()) {
      if (entry.id == id) {
        return *ToUtf8(entry.label) + (entry.enabled ? "" : " (greyed)") +
               (entry.checked ? (*entry.checked ? " [x]" : " [ ]") : "");
      }
    }
    return "none";
  }
};

// Snoozed at 07:30:07, from the window menu (the notification's "Snooze" calls the same Snooze):
// the snoozed ring comes the options' minutes after the press, to the second.
TEST_F(AlarmClockOptionsTest, SnoozeRingsTheOptionsMinutesAfterThePressAndTheMenuSaysHowLong) {
  struct Row {
    std::uint32_t minutes;
    const char* label;
    const char* until;
  };
  const Row rows[] = {
      {1, "S&nooze 1 minute", "07:31:07"},
      {5, "S&nooze 5 minutes", "07:35:07"},
      {10, "S&nooze 10 minutes", "07:40:07"},
      {60, "S&nooze 60 minutes", "08:30:07"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.minutes);
    Seed(ArmedAt(7, 30, 0), {.snooze_minutes = row.minutes});
    AlarmClock& clock = OpenWithSystem();
    EXPECT_EQ(Entry(WindowMenu::kSnooze), std::string(row.label) + " (greyed)");
    TickAt(Local(7, 30, 0));
    EXPECT_EQ(Entry(WindowMenu::kSnooze), row.label);
    TickAt(Local(7, 30, 7));
    log_->calls.clear();
    EXPECT_TRUE(clock.menu().Choose(WindowMenu::kSnooze));
    const std::string until = row.until;
    EXPECT_EQ(log_->calls, (Calls{"Stop", "AlarmStopped", "SnoozedUntil " + until}));
    const TimePoint due = Local(7, 30, 7) + row.minutes * 60;
    EXPECT_EQ(clock.snoozed_until(), due);
    EXPECT_EQ(log_->next_rings.back(), "Snoozed until " + until);
    EXPECT_EQ(TickAt(due - 1), Calls{Shown(due - 1)});
    EXPECT_EQ(system_->start_for, (SystemStart{SystemStart::Ring::kSnooze, due}));
    EXPECT_EQ(TickAt(due), (Calls{Shown(due), "SnoozeEnded", "Start bell.mp3", "AlarmStarted"}));
  }
}

// The ten minutes keep the entry's own text and its translations; other lengths take the
// language's plural forms. A new length redraws a menu drawn ahead.
TEST_F(AlarmClockOptionsTest, SnoozeEntryNamesTheLengthWithTheLanguagesPluralForms) {
  struct Row {
    Languages language;
    std::uint32_t minutes;
    std::u16string label;
  };
  const Row rows[] = {
      {{}, 1, u"S&nooze 1 minute"},
      {{}, 2, u"S&nooze 2 minutes"},
      {{}, 10, u"S&nooze 10 minutes"},
      {{"de"}, 1, u"Sch&lummern für 1 Minute"},
      {{"de"}, 10, u"Sch&lummern für 10 Minuten"},
      {{"de"}, 25, u"Sch&lummern für 25 Minuten"},
      {{"cs"}, 1, u"O&dložit o 1 minutu"},
      {{"cs"}, 4, u"O&dložit o 4 minuty"},
      {{"cs"}, 5, u"O&dložit o 5 minut"},
      {{"cs"}, 10, u"O&dložit o 10 minut"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(*ToUtf8(row.label));
    const TranslationGuard language(row.language);
    Seed(ArmedAt(7, 30, 0));
    AlarmClock& clock = OpenWithSystem();
    const int menu_changes = log_->menu_changes;
    clock.AcceptOptions({.snooze_minutes = row.minutes});
    EXPECT_EQ(clock.menu().Entries()[1].label, row.label);
    EXPECT_EQ(log_->menu_changes, menu_changes + (row.minutes == 10 ? 0 : 1));
    clock_.reset();
  }
}

// Nobody answers: after the options' minutes, counted on the wall clock from the ring's start, the
// ring ends as "Stop sound" ends it (the sound, the awake hold, the output's loudness) and leaves
// a note that says so.
TEST_F(AlarmClockOptionsTest, RingForEndsAnUnansweredRingByItselfAndSaysSo) {
  struct Row {
    const char* name;
    Languages language;
    std::uint32_t minutes;
    // Rings the alarm and gives the instant its sound started.
    std::function<TimePoint(AlarmClock&)> ring;
    std::string note;
  };
  const auto on_time = [this](AlarmClock&) {
    TickAt(Local(7, 30, 0));
    return Local(7, 30, 0);
  };
  const Row rows[] = {
      {"a minute", {}, 1, on_time, "The alarm at 07:30:00 rang unanswered for 1 minute."},
      {"five minutes", {}, 5, on_time, "The alarm at 07:30:00 rang unanswered for 5 minutes."},
      {"a late ring, from its start",
       {},
       1,
       [this](AlarmClock&) {
         TickAt(Local(7, 29, 0));
         TickAt(Local(7, 33, 20));
         return Local(7, 33, 20);
       },
       "The alarm at 07:30:00 rang unanswered for 1 minute."},
      {"a snoozed ring counts its own minutes",
       {},
       1,
       [this](AlarmClock& clock) {
         TickAt(Local(7, 30, 0));
         TickAt(Local(7, 30, 5));
         clock.Snooze();
         TickAt(Local(7, 40, 5));
         return Local(7, 40, 5);
       },
       "The alarm at 07:40:05 rang unanswered for 1 minute."},
      {"in German",
       {"de"},
       15,
       on_time,
       "Der Wecker um 07:30:00 klingelte 15 Minuten lang unbeantwortet."},
      {"in Czech, one", {"cs"}, 1, on_time, "Budík v 07:30:00 zvonil 1 minutu bez odezvy."},
      {"in Czech, five", {"cs"}, 5, on_time, "Budík v 07:30:00 zvonil 5 minut bez odezvy."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TranslationGuard language(row.language);
    Seed(ArmedAt(7, 30, 0), {.ring_minutes = row.minutes, .volume_percent = 80});
    AlarmClock& clock = OpenWithSystem();
    const TimePoint started = row.ring(clock);
    ASSERT_EQ(clock.tick_flags().ringing, 1);
    const TimePoint ends = started + row.minutes * 60;
    Requests();
    EXPECT_EQ(TickAt(ends - 1), Calls{Shown(ends - 1)});
    EXPECT_EQ(clock.tick_flags().ringing, 1);
    EXPECT_EQ(TickAt(ends),
              (Calls{Shown(ends), "Stop", "AlarmStopped", "ShowUnanswered " + row.note}));
    EXPECT_EQ(Requests(), (Calls{"Hold none", "Restore"}));
    EXPECT_EQ(clock.tick_flags().ringing, 0);
    EXPECT_EQ(clock.settings().alarm_on, 1) << "rings next Monday";
    EXPECT_EQ(TickAt(ends + 1), Calls{Shown(ends + 1)});
    clock_.reset();
  }
}

// With "Ring once", the ring's end, however the ring ends, switches the alarm off as Settings
// would: the close saves it so, and the system's start request goes with it.
TEST_F(AlarmClockOptionsTest, RingOnceSwitchesTheAlarmOffWhenItsRingEnds) {
  struct Row {
    const char* name;
    AlarmOptions options;
    std::function<void(AlarmClock&)> ring_and_end;
    bool still_on;
  };
  const auto stopped = [this](AlarmClock& clock) {
    TickAt(Local(7, 30, 0));
    TickAt(Local(7, 30, 5));
    clock.StopSound();
  };
  const auto snoozed = [this](AlarmClock& clock) {
    TickAt(Local(7, 30, 0));
    TickAt(Local(7, 30, 5));
    clock.Snooze();
    TickAt(Local(7, 30, 6));
    EXPECT_EQ(clock.settings().alarm_on, 1) << "the snoozed ring is still to come";
    EXPECT_EQ(system_->start_for, (SystemStart{SystemStart::Ring::kSnooze, Local(7, 40, 5)}));
  };
  const Row rows[] = {
      {"stopped", {.ring_once = 1}, stopped, false},
      {"snoozed, then stopped",
       {.ring_once = 1},
       [&](AlarmClock& clock) {
         snoozed(clock);
         TickAt(Local(7, 35, 0));
         clock.StopSound();
       },
       false},
      {"snoozed, rung again, then stopped",
       {.ring_once = 1},
       [&](AlarmClock& clock) {
         snoozed(clock);
         TickAt(Local(7, 40, 5));
         ASSERT_EQ(clock.tick_flags().ringing, 1);
         EXPECT_EQ(clock.settings().alarm_on, 1);
         clock.StopSound();
       },
       false},
      {"rung unanswered for its minutes",
       {.ring_minutes = 1, .ring_once = 1},
       [this](AlarmClock&) {
         TickAt(Local(7, 30, 0));
         TickAt(Local(7, 31, 0));
       },
       false},
      {"without the option", {}, stopped, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings armed = ArmedAt(7, 30, 0);
    armed.days = {1, 1, 1, 1, 1, 0, 0};
    Seed(armed, row.options);
    AlarmClock& clock = OpenWithSystem();
    TickAt(Local(7, 29, 0));
    Requests();
    row.ring_and_end(clock);
    EXPECT_EQ(clock.settings().alarm_on, row.still_on ? 1 : 0);
    EXPECT_EQ(clock.tick_flags().ringing, 0);
    EXPECT_EQ(system_->start_for,
              row.still_on
                  ? std::optional(SystemStart{SystemStart::Ring::kAlarm, Local(7, 30, 0) + kDay})
                  : std::nullopt);
    const Calls requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "Cancel"), row.still_on ? 0 : 1);
    EXPECT_EQ(log_->next_rings.back(), row.still_on ? "Next alarm: Tue 07:30" : "The alarm is off");
    const Calls tuesday = row.still_on
                              ? Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted"}
                              : Calls{"ShowTime 07:30:00"};
    EXPECT_EQ(TickAt(Local(7, 30, 0) + kDay), tuesday);
    clock.Close();
    AlarmSettings saved = armed;
    saved.alarm_on = row.still_on ? 1 : 0;
    EXPECT_EQ(Stored(), saved) << "only Alarm On changed";
  }
}

// The alarm at 07:30 on Mondays and Tuesdays, on a Monday at 06:00.
TEST_F(AlarmClockOptionsTest,
       SkippedRingIsSilentTheRequestIsForTheRingAfterAndTheEntryClearsItself) {
  AlarmSettings both = ArmedAt(7, 30, 0);
  both.days[1] = 1;
  Seed(both);
  AlarmClock& clock = OpenWithSystem();
  TickAt(Local(6, 0, 0));
  Requests();
  EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), "S&kip the alarm of Mon 07:30 [ ]");
  EXPECT_EQ(log_->next_rings.back(), "Next alarm: Mon 07:30");

  int menu_changes = log_->menu_changes;
  EXPECT_TRUE(clock.menu().Choose(WindowMenu::kSkipNextAlarm));
  const TimePoint tuesday = Local(7, 30, 0) + kDay;
  EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), "S&kip the alarm of Mon 07:30 [x]");
  EXPECT_EQ(log_->menu_changes, ++menu_changes);
  EXPECT_EQ(clock.options().skipped_ring, Local(7, 30, 0));
  EXPECT_EQ(Requests(), Calls{ArmAt(tuesday - 60)});
  EXPECT_EQ(clock.NextRing(), tuesday);
  EXPECT_EQ(log_->next_rings.back(), "Next alarm: Tue 07:30");

  EXPECT_EQ(TickAt(Local(7, 29, 0)), Calls{"ShowTime 07:29:00"});
  EXPECT_EQ(Requests(), Calls{}) << "no wake hold for the skipped ring";
  EXPECT_EQ(TickAt(Local(7, 30, 0)), Calls{"ShowTime 07:30:00"}) << "skipped";
  EXPECT_EQ(TickAt(Local(7, 30, 0), 500ms), Calls{"ShowTime 07:30:00"})
      << "nor later in its second";
  EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), "S&kip the alarm of Mon 07:30 [x]");

  TickAt(Local(7, 30, 1));
  EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), "S&kip the alarm of Tue 07:30 [ ]")
      << "cleared by itself once its instant has passed";
  EXPECT_EQ(log_->menu_changes, ++menu_changes);
  EXPECT_EQ(clock.options().skipped_ring, 0u);
  EXPECT_EQ(Requests(), Calls{}) << "the request was for Tuesday already";

  TickAt(Local(7, 29, 59));
  EXPECT_EQ(TickAt(Local(7, 30, 0)), Calls{"ShowTime 07:30:00"})
      << "a clock stepped back over the skipped instant does not ring it";
  EXPECT_EQ(TickAt(tuesday), (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted"}));
}

TEST_F(AlarmClockOptionsTest, UncheckingTheSkipRestoresTheRing) {
  Seed(ArmedAt(7, 30, 0));
  AlarmClock& clock = OpenWithSystem();
  TickAt(Local(6, 0, 0));
  Requests();
  clock.menu().Choose(WindowMenu::kSkipNextAlarm);
  EXPECT_EQ(Requests(), Calls{ArmAt(Local(7, 29, 0) + 7 * kDay)});
  clock.menu().Choose(WindowMenu::kSkipNextAlarm);
  EXPECT_EQ(Requests(), Calls{ArmAt(Local(7, 29, 0))});
  EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), "S&kip the alarm of Mon 07:30 [ ]");
  EXPECT_EQ(clock.options().skipped_ring, 0u);
  EXPECT_EQ(log_->next_rings.back(), "Next alarm: Mon 07:30");
  EXPECT_EQ(TickAt(Local(7, 30, 0)),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "AlarmStarted"}));
}

// Skipped, then closed: the skip is kept with the options, and the clock started again neither
// rings the skipped instant late after a sleep over it nor reports it missed.
TEST_F(AlarmClockOptionsTest, TheSkipSurvivesARestartAndASkippedRingNeverRingsLate) {
  Seed(ArmedAt(7, 30, 0));
  Open().Initialise();
  TickAt(Local(6, 0, 0));
  clock_->menu().Choose(WindowMenu::kSkipNextAlarm);
  clock_->Close();
  EXPECT_EQ(StoredOptions().skipped_ring, Local(7, 30, 0));
  EXPECT_EQ(system_->start_for,
            (SystemStart{SystemStart::Ring::kAlarm, Local(7, 30, 0) + 7 * kDay}));

  SetTime(Local(7, 25, 0));
  AlarmClock& clock = OpenWithSystem();
  EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), "S&kip the alarm of Mon 07:30 [x]");
  TickAt(Local(7, 25, 0));
  EXPECT_EQ(TickAt(Local(7, 35, 0)), Calls{"ShowTime 07:35:00"}) << "neither late nor missed";
  EXPECT_EQ(clock.options().skipped_ring, 0u);
  EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), "S&kip the alarm of Mon 07:30 [ ]") << "next week's";
  clock.Close();
  EXPECT_EQ(StoredOptions().skipped_ring, 0u);
}

// No ring is due: the entry is greyed and says so; the alarm's seconds show when they are not 0;
// the skip entry speaks the user's language.
TEST_F(AlarmClockOptionsTest, SkipEntryIsGreyedWithoutARingAndNamesItsDayInTheLanguage) {
  struct Row {
    const char* name;
    Languages language;
    AlarmSettings settings;
    std::string entry;
    bool skippable;
  };
  AlarmSettings off = ArmedAt(7, 30, 0);
  off.alarm_on = 0;
  AlarmSettings no_day = ArmedAt(7, 30, 0);
  no_day.days = {};
  AlarmSettings sunday = ArmedAt(6, 5, 9);
  sunday.days = {0, 0, 0, 0, 0, 0, 1};
  const Row rows[] = {
      {"the alarm off", {}, off, "Skip the next alarm (greyed) [ ]", false},
      {"no weekday", {}, no_day, "Skip the next alarm (greyed) [ ]", false},
      {"its seconds", {}, sunday, "S&kip the alarm of Sun 06:05:09 [ ]", true},
      {"in German", {"de"}, sunday, "Wecker am So 06:05:09 a&uslassen [ ]", true},
      {"in French", {"fr"}, sunday, "&Sauter l’alarme du dim. 06:05:09 [ ]", true},
      {"in Spanish", {"es"}, sunday, "&Saltar la alarma del dom 06:05:09 [ ]", true},
      {"in Czech", {"cs"}, sunday, "&Přeskočit budík (ne 06:05:09) [ ]", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TranslationGuard language(row.language);
    Seed(row.settings);
    SetTime(Local(6, 0, 0));
    AlarmClock& clock = OpenWithSystem();
    EXPECT_EQ(Entry(WindowMenu::kSkipNextAlarm), row.entry);
    log_->calls.clear();
    EXPECT_TRUE(clock.menu().Choose(WindowMenu::kSkipNextAlarm));
    EXPECT_EQ(clock.options().skipped_ring != 0, row.skippable);
    clock_.reset();
  }
}

// The level the engine asks of the sound, each second after the ring's start at 07:30:00 (one tick
// a second): right before the start, then once a tick until it reaches the alarm's volume.
TEST_F(AlarmClockOptionsTest, TheRingGrowsFromQuietToTheAlarmVolumeOverTheFade) {
  struct Row {
    std::uint32_t fade;
    std::uint32_t volume;
    TimePoint seconds;
    double level;
    std::size_t asked;
  };
  const Row rows[] = {
      {0, 100, 0, 1.0, 1},      {0, 100, 30, 1.0, 1},    {0, 40, 5, 0.4, 1},
      {15, 100, 0, 0.0, 1},     {15, 100, 3, 0.2, 4},    {15, 80, 15, 0.8, 16},
      {15, 80, 40, 0.8, 16},    {30, 100, 15, 0.5, 16},  {60, 50, 30, 0.25, 31},
      {120, 100, 90, 0.75, 91}, {300, 100, 60, 0.2, 61}, {300, 10, 300, 0.1, 301},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.fade) + " s to " + std::to_string(row.volume) + " %, at " +
                 std::to_string(row.seconds) + " s");
    Seed(ArmedAt(7, 30, 0), {.fade_seconds = row.fade, .volume_percent = row.volume});
    Open().Initialise();
    log_->sound_volumes.clear();
    for (TimePoint second = 0; second <= row.seconds; ++second) {
      TickAt(Local(7, 30, 0) + second);
      TickAt(Local(7, 30, 0) + second, 500ms);
    }
    ASSERT_EQ(log_->sound_volumes.size(), row.asked);
    EXPECT_DOUBLE_EQ(log_->sound_volumes.front(), row.fade == 0 ? row.volume / 100.0 : 0.0);
    EXPECT_DOUBLE_EQ(log_->sound_volumes.back(), row.level);
  }
}

TEST_F(AlarmClockOptionsTest, ASnoozedRingGrowsAgainFromQuiet) {
  Seed(ArmedAt(7, 30, 0), {.fade_seconds = 30});
  AlarmClock& clock = Open();
  clock.Initialise();
  for (TimePoint second = 0; second <= 10; ++second) {
    TickAt(Local(7, 30, second));
  }
  EXPECT_DOUBLE_EQ(log_->sound_volumes.back(), 1.0 / 3);
  clock.Snooze();
  log_->sound_volumes.clear();
  TickAt(Local(7, 40, 10));
  TickAt(Local(7, 40, 11));
  EXPECT_EQ(log_->sound_volumes, (std::vector<double>{0.0, 1.0 / 30}));
}

// Raised to the alarm's volume as the ring starts, and put back however the ring ends; never with
// the option off.
TEST_F(AlarmClockOptionsTest, TheOutputIsMadeLoudForTheRingAndPutBackHoweverItEnds) {
  struct Row {
    const char* name;
    AlarmOptions options;
    std::function<void(AlarmClock&)> end;
    Calls requests;
  };
  const AlarmOptions heard{.volume_percent = 80};
  const Row rows[] = {
      {"Stop sound", heard, [](AlarmClock& clock) { clock.StopSound(); }, {"Raise 0.8", "Restore"}},
      {"snooze", heard, [](AlarmClock& clock) { clock.Snooze(); }, {"Raise 0.8", "Restore"}},
      {"ring for",
       {.ring_minutes = 1, .volume_percent = 80},
       [this](AlarmClock&) { TickAt(Local(7, 31, 0)); },
       {"Raise 0.8", "Restore"}},
      {"the clock closing",
       heard,
       [](AlarmClock& clock) { clock.Close(); },
       {"Raise 0.8", "Restore"}},
      {"a lost stream, then Stop sound",
       heard,
       [this](AlarmClock& clock) {
         log_->sound_status = SoundStatus::kNoDevice;
         TickAt(Local(7, 30, 2));
         EXPECT_EQ(LoudnessRequests(), Calls{"Raise 0.8"}) << "the player keeps trying";
         clock.StopSound();
       },
       {"Restore"}},
      {"the option off", {.heard_when_muted = 0}, [](AlarmClock& clock) { clock.StopSound(); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    log_->sound_status = SoundStatus::kPlaying;
    Seed(ArmedAt(7, 30, 0), row.options);
    AlarmClock& clock = OpenWithSystem();
    TickAt(Local(7, 30, 0));
    TickAt(Local(7, 30, 1));
    row.end(clock);
    TickAt(Local(7, 31, 5));
    EXPECT_EQ(LoudnessRequests(), row.requests);
  }
}

TEST_F(AlarmClockOptionsTest, TheOutputIsPutBackWhenTheSoundFailsToStart) {
  Seed(ArmedAt(7, 30, 0));
  log_->sound_status = SoundStatus::kNoDevice;
  OpenWithSystem();
  EXPECT_EQ(TickAt(Local(7, 30, 0)),
            (Calls{"ShowTime 07:30:00", "Start bell.mp3", "Pause 1000", kNoDeviceError}));
  EXPECT_EQ(LoudnessRequests(), (Calls{"Raise 1", "Restore"}));
}

// Told once at the start, then at each change only: the next ring, a snooze, or why none is due.
TEST_F(AlarmClockOptionsTest, TheTooltipNamesTheNextRingOrWhyThereIsNone) {
  Seed(ArmedAt(7, 30, 15));
  SetTime(Local(6, 0, 0));
  AlarmClock& clock = OpenWithSystem();
  TickAt(Local(6, 0, 0));
  TickAt(Local(7, 30, 15));
  TickAt(Local(7, 30, 20));
  clock.Snooze();
  TickAt(Local(7, 35, 0));
  clock.StopSound();
  AlarmSettings no_day = ArmedAt(7, 30, 15);
  no_day.days = {};
  clock.AcceptSettings(no_day);
  AlarmSettings off = no_day;
  off.alarm_on = 0;
  clock.AcceptSettings(off);
  AlarmSettings tuesday = ArmedAt(6, 45, 0);
  tuesday.days = {0, 1, 0, 0, 0, 0, 0};
  clock.AcceptSettings(tuesday);
  EXPECT_EQ(log_->next_rings,
            (std::vector<std::string>{"Next alarm: Mon 07:30:15", "Snoozed until 07:40:20",
                                      "Next alarm: Mon 07:30:15", "No weekday is ticked",
                                      "The alarm is off", "Next alarm: Tue 06:45"}));
}

// The options are kept with the settings: read at the start, written at the close, each out of its
// range taken as its default.
TEST_F(AlarmClockOptionsTest, OptionsAreReadAtTheStartAndSavedAtTheClose) {
  const AlarmOptions users{.snooze_minutes = 5, .ring_once = 1};
  Seed(ArmedAt(7, 30, 0), users);
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(clock.options(), users);
  AlarmOptions edited = users;
  edited.fade_seconds = 60;
  edited.volume_percent = 250;
  clock.AcceptOptions(edited);
  AlarmOptions expected = users;
  expected.fade_seconds = 60;
  EXPECT_EQ(clock.options(), expected);
  const int writes = store_.writes;
  clock.Close();
  EXPECT_GT(store_.writes, writes);
  EXPECT_EQ(StoredOptions(), expected);
  EXPECT_EQ(Stored(), ArmedAt(7, 30, 0));
}

// Settings kept before there were options, or by a user who never chose one: the close writes no
// options' key, which reads as the defaults; once one option changes, the key holds them all.
TEST_F(AlarmClockOptionsTest, OptionsNobodyChoseStayUnwritten) {
  AlarmClockTest::Seed(ArmedAt(7, 30, 0));
  Open().Initialise();
  clock_->Close();
  EXPECT_FALSE(store_.HasKey(layout::kOptionsKeyPath));
  AlarmClock& clock = Open();
  clock.Initialise();
  clock.AcceptOptions({.snooze_minutes = 5});
  clock.Close();
  EXPECT_EQ(store_.ValueCount(layout::kOptionsKeyPath), 7u);
  EXPECT_EQ(StoredOptions(), AlarmOptions{.snooze_minutes = 5});
}

// A store that another program holds throughout the start: the clock runs on the options'
// defaults, and the close writes only the option the user changed, never the defaults over the
// user's own.
TEST_F(AlarmClockOptionsTest, AfterAFailedLoadTheCloseSavesOnlyTheOptionsTheUserChanged) {
  const AlarmOptions users{.snooze_minutes = 5, .volume_percent = 50, .ring_once = 1};
  Seed(ArmedAt(7, 30, 0), users);
  store_.FailOpens(-1, "database is locked");
  AlarmClock& clock = Open();
  clock.Initialise();
  store_.FailOpens(0, {});
  EXPECT_EQ(clock.options(), AlarmOptions{});
  AlarmOptions edited = clock.options();
  edited.fade_seconds = 30;
  clock.AcceptOptions(edited);
  clock.Close();
  AlarmOptions expected = users;
  expected.fade_seconds = 30;
  EXPECT_EQ(StoredOptions(), expected);
  EXPECT_EQ(Stored(), ArmedAt(7, 30, 0));
}

}  // namespace
}  // namespace tockwell::testing
