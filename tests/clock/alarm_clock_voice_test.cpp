/*
 * Drives the clock tick by tick against recording fakes and compares the ordered lines they leave:
 * what was shown, what was spoken, which box opened. The log is also how a test steers the fakes:
 * its fields make the voice throw at once, report a failure later, or run code inside the next
 * box. Settings are seeded before the clock is made, and Initialise comes before the first tick.
 */
#include "clock/alarm_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/clock/alarm_clock_fixture.h"
#include "tests/support/translation_guard.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(AlarmClockTest, FailingVoiceIsShownOnceAnHourAndTheClockGoesOn) {
  AlarmSettings settings;
  settings.talk = 1;
  Seed(settings);
  log_->voice_fails = true;
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(9, 0, 0)),
            (Calls{"ShowTime 09:00:00", "Speak 9 hours.", "ShowError no voice"}));
  // Still within 09:00:00, 200 ms on: neither the sentence nor the error comes again, because the
  // hour counts as announced even though Speak threw.
  EXPECT_EQ(TickAt(Local(9, 0, 0), 200ms), Calls{"ShowTime 09:00:00"});
  EXPECT_EQ(clock.tick_flags().hour_announced, 1);
}

TEST_F(AlarmClockTest, VoiceFailureReportedLaterIsShownAtTheNextTickAndNeverOverAnotherBox) {
  AlarmSettings settings;
  settings.talk = 1;
  Seed(settings);
  AlarmClock& clock = Open();
  clock.Initialise();
  EXPECT_EQ(TickAt(Local(9, 0, 0)), (Calls{"ShowTime 09:00:00", "Speak 9 hours."}));
  // The voice hands this text out once and empties it, so the tick at 09:00:01 shows it and the
  // one at 09:00:02 finds nothing.
  log_->later_voice_failure = u"no voice";
  EXPECT_EQ(TickAt(Local(9, 0, 1)), (Calls{"ShowTime 09:00:01", "ShowError no voice"}));
  EXPECT_EQ(TickAt(Local(9, 0, 2)), Calls{"ShowTime 09:00:02"});

  // A tick inside the open box finds another failure: it waits until the box is closed.
  log_->later_voice_failure = u"first";
  // The view takes this hook out of the log before running it, so it fires for one box only, and
  // records ErrorBoxClosed when it returns. The nested tick at 09:00:04 therefore lands between
  // the two box lines and must leave "second" in the log for 09:00:05.
  log_->inside_error_box = [this] {
    log_->later_voice_failure = u"second";
    SetTime(Local(9, 0, 4));
    clock_->Tick();
  };
  EXPECT_EQ(TickAt(Local(9, 0, 3)),
            (Calls{"ShowTime 09:00:03", "ShowError first", "ShowTime 09:00:04", "ErrorBoxClosed"}));
  EXPECT_EQ(TickAt(Local(9, 0, 5)), (Calls{"ShowTime 09:00:05", "ShowError second"}));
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
    // The box line and ErrorBoxClosed split the calls: the failure may not appear between them and
    // must appear exactly once from the closing on. Without the asserts, a box that never opened
    // would give empty ranges.
    const auto box = std::find(calls.begin(), calls.end(), row.box);
    ASSERT_NE(box, calls.end());
    const auto closed = std::find(box, calls.end(), "ErrorBoxClosed");
    ASSERT_NE(closed, calls.end());
    EXPECT_EQ(std::count(box, closed, "ShowError no voice"), 0) << "shown over the open box";
    EXPECT_EQ(std::count(closed, calls.end(), "ShowError no voice"), 1) << "once it closed";
  }
}

// The hour in the user's language, said by a voice of that language in its plural forms; a voice
// that speaks none of the user's languages says the English sentence, which is the tick's own.
TEST_F(AlarmClockTest, TheHourIsSaidInTheLanguageOfTheVoice) {
  struct Row {
    std::string user;
    std::string voice;
    std::vector<std::pair<int, std::string>> said;
  };
  // The hours pick out the Czech forms: 1 takes "hodina", 2 takes "hodiny", while 5, 21 and 0 take
  // "hodin". The English row keeps "1 hours.", as that sentence has no singular.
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
    // The clock is a member and would outlive this pass of the loop; resetting it here destroys it
    // before the row's translation guard goes.
    clock_.reset();
  }
}

}  // namespace
}  // namespace tockwell::testing
