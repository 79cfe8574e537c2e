#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/clock/alarm_clock_fixture.h"
#include "tests/support/translation_guard.h"

namespace tockwell::testing {
namespace {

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
                     "48 &Start at log-in [ ]", "64 Alarm &options...",
                     "80 S&kip the alarm of Mon 07:30 [ ]"};
  EXPECT_EQ(shown(), silent);
  TickAt(Local(7, 30, 0));
  EXPECT_EQ(log_->menu_changes, 1) << "a menu drawn ahead learns that the snooze is possible";
  EXPECT_EQ(shown(),
            (Calls{"16 &About MFCTockwell...", "32 S&nooze 10 minutes", "48 &Start at log-in [ ]",
                   "64 Alarm &options...", "80 S&kip the alarm of Mon 07:30 [ ]"}));
  log_->calls.clear();
  EXPECT_TRUE(clock.menu().Choose(WindowMenu::kSnooze));
  EXPECT_EQ(log_->calls, (Calls{"Stop", "AlarmStopped", "SnoozedUntil 07:40:00"}));
  EXPECT_EQ(log_->menu_changes, 2);
  EXPECT_EQ(shown(), silent);
  log_->calls.clear();
  EXPECT_TRUE(clock.menu().Choose(WindowMenu::kAbout));
  EXPECT_EQ(log_->calls, Calls{"ShowAbout"});
  log_->calls.clear();
  EXPECT_TRUE(clock.menu().Choose(WindowMenu::kAlarmOptions));
  EXPECT_EQ(log_->calls, Calls{"ShowAlarmOptions"});
  EXPECT_FALSE(clock.menu().Choose(0xF060)) << "the system's own entries are not the clock's";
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
  // The next Monday's alarm, unseen.
  constexpr TimePoint kWeek = 7 * 86400;
  TickAt(Local(7, 29, 0) + kWeek);
  EXPECT_EQ(TickAt(Local(7, 45, 0) + kWeek),
            (Calls{"ShowTime 07:45:00",
                   "ShowMissedAlarm Der Wecker um 07:30:00 wurde verpasst: "
                   "Die Uhr konnte ihn nicht zu seiner Zeit klingeln lassen."}));
  std::vector<std::u16string> labels;
  for (const WindowMenu::Entry& entry : clock.menu().Entries()) {
    labels.push_back(entry.label);
  }
  EXPECT_EQ(labels,
            (std::vector<std::u16string>{u"&Info zu MFCTockwell...", u"Sch&lummern für 10 Minuten",
                                         u"Beim &Anmelden starten", u"Wecker&optionen...",
                                         u"Wecker am Mo 07:30 a&uslassen"}));
  EXPECT_EQ(log_->next_rings.back(), "Nächster Wecker: Mo 07:30");
}

}  // namespace
}  // namespace tockwell::testing
