#include "ui/wx/mfc_tockwell_dlg.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "clock/output_devices.h"
#include "core/registry_layout.h"
#include "core/tockwell_error.h"
#include "tests/clock/fake_outputs.h"
#include "tests/outputs/scoped_environment.h"
#include "tests/outputs/sound_capture.h"
#include "tests/outputs/test_files.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"
#include "tests/ui/ui_test_support.h"
#include "ui/wx/about_dlg.h"
#include "ui/wx/alarm_options_dlg.h"
#include "ui/wx/settings_dlg.h"
#include "ui/wx/time_display.h"
#include "ui/wx/wx_text.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;

// What the window said, and whether its voice is broken.
struct VoiceLog {
  std::vector<std::u16string> spoken;
  bool broken = false;
};

class FakeVoice final : public HourVoice {
 public:
  explicit FakeVoice(std::shared_ptr<VoiceLog> log) : log_(std::move(log)) {}
  void Speak(const std::u16string& text) override {
    if (log_->broken) {
      throw TockwellError(kResultFail, "Speech Dispatcher is not available: no socket");
    }
    log_->spoken.push_back(text);
  }

 private:
  std::shared_ptr<VoiceLog> log_;
};

class ClockWindowTest : public ::testing::Test {
 protected:
  ClockWindowTest() { EnsureStoredDefaults(store_); }
  ~ClockWindowTest() override { Close(); }

  TimePoint Local(int hour, int minute, int second) const {
    return *calendar_.ToTimePoint({2026, 12, 14, hour, minute, second});  // a Monday
  }

  void Seed(const AlarmSettings& settings) { SaveSettings(store_, calendar_, settings); }
  // The alarm on every day at that second, ringing the file.
  void SeedDailyAlarm(TimePoint at, std::u16string sound_file) {
    AlarmSettings settings;
    settings.alarm_on = 1;
    settings.days.fill(1);
    settings.alarm_time = at;
    settings.sound_file = std::move(sound_file);
    Seed(settings);
  }

  AlarmSettings Stored() {
    AlarmSettings settings;
    LoadSettings(store_, calendar_, settings);
    return settings;
  }

  // The window's wall clock reads `into_second` after the start of `start` when the window
  // first reads it, and then runs at the real clock's pace, to the nanosecond: the window's
  // timer finds its seconds where it would at that time of day, however long the window took
  // to come up.
  CMFCTockwellDlg& Open(TimePoint start, std::chrono::milliseconds into_second = 0ms) {
    first_read_.reset();
    const std::chrono::system_clock::time_point first =
        std::chrono::system_clock::time_point(std::chrono::seconds(start)) + into_second;
    window_ = new CMFCTockwellDlg(ClockServices{
        .store = store_,
        .calendar = calendar_,
        .open_voice = [log = voice_] { return std::make_unique<FakeVoice>(log); },
        .open_sound = open_sound_,
        .wall_clock =
            [this, first] {
              const auto now = std::chrono::steady_clock::now();
              if (!first_read_) {
                first_read_ = now;
              }
              return first + moved_ +
                     std::chrono::duration_cast<std::chrono::system_clock::duration>(now -
                                                                                     *first_read_);
            },
    });
    return *window_;
  }

  // Whole seconds of the window's clock so far.
  TimePoint SecondsOpen() const {
    if (!first_read_) {
      return 0;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                            *first_read_)
        .count();
  }

  void Close() {
    delete window_;
    window_ = nullptr;
  }

  std::string DisplayText() const {
    return ControlOf<TimeDisplay>(window_, CMFCTockwellDlg::kTimeDisplayId)->text().utf8_string();
  }

  TimeZoneGuard zone_{"Europe/Prague"};
  SystemCalendar calendar_;
  MemoryStore store_;
  std::shared_ptr<VoiceLog> voice_ = std::make_shared<VoiceLog>();
  CMFCTockwellDlg* window_ = nullptr;
  // The real player unless a test needs none.
  AlarmSoundFactory open_sound_ = OpenAlarmPlayer;
  // How far a test has moved the window's wall clock ahead of real time.
  std::chrono::seconds moved_{0};
  std::optional<std::chrono::steady_clock::time_point> first_read_;
};

// Changes all six settings in the open settings dialog.
void EditEverything(wxDialog* dialog) {
  ControlOf<wxCheckBox>(dialog, CSettingsDlg::kAlarmOnId)->SetValue(true);
  ControlOf<wxTimePickerCtrl>(dialog, CSettingsDlg::kAlarmTimeId)->SetTime(6, 45, 30);
  ControlOf<wxTextCtrl>(dialog, CSettingsDlg::kSoundFileId)->ChangeValue("/music/wake up.mp3");
  ControlOf<wxCheckBox>(dialog, CSettingsDlg::kMondayId + 2)->SetValue(true);
  ControlOf<wxCheckBox>(dialog, CSettingsDlg::kTalkId)->SetValue(true);
  ControlOf<wxCheckBox>(dialog, CSettingsDlg::kSupTalkId)->SetValue(true);
}

AlarmSettings EverythingEdited(AlarmSettings settings, TimePoint alarm_time) {
  settings.alarm_on = 1;
  settings.alarm_time = alarm_time;
  settings.sound_file = u"/music/wake up.mp3";
  settings.days[2] = 1;
  settings.talk = 1;
  settings.suptalk = 1;
  return settings;
}

TEST_F(ClockWindowTest, DisplayIsEmptyUntilTheFirstTickThenShowsTheTime) {
  CMFCTockwellDlg& window = Open(Local(9, 5, 7));
  window.Show();
  EXPECT_EQ(DisplayText(), "");
  RunEventsFor(400ms);
  EXPECT_EQ(DisplayText(), "09:05:07");
}

TEST_F(ClockWindowTest, SettingsOkReplacesAllSixAtOnceAndNothingIsStoredBeforeClosing) {
  CMFCTockwellDlg& window = Open(Local(9, 0, 10));
  window.Show();
  const AlarmSettings before = window.settings();
  const int writes_before = store_.writes;
  {
    ModalScript script({Interact([](wxDialog* dialog) {
      EditEverything(dialog);
      Click(dialog, wxID_OK);
    })});
    Click(&window, wxID_PREFERENCES);
  }
  // From the stored 07:00:00 on the date the window loaded it with.
  const AlarmSettings expected = EverythingEdited(before, before.alarm_time - 14 * 60 - 30);
  EXPECT_EQ(window.settings(), expected);
  EXPECT_EQ(store_.writes, writes_before);
  Close();
  EXPECT_EQ(Stored(), expected);
}

TEST_F(ClockWindowTest, SettingsCancelledInAnyWayChangeNothing) {
  AlarmSettings seeded;
  seeded.alarm_time = Local(7, 0, 0);
  seeded.sound_file = u"rock_classic.mp3";
  seeded.days = {7, 1, 0, 0, 1, 0, 2};
  Seed(seeded);
  struct Row {
    const char* name;
    std::function<void(wxDialog*)> cancel;
  };
  const Row rows[] = {
      {"Cancel", [](wxDialog* dialog) { Click(dialog, wxID_CANCEL); }},
      {"Esc", [](wxDialog* dialog) { PressKey(dialog, WXK_ESCAPE); }},
      {"close box", [](wxDialog* dialog) { dialog->Close(); }},
  };
  CMFCTockwellDlg& window = Open(Local(9, 0, 10));
  window.Show();
  const AlarmSettings before = window.settings();
  EXPECT_EQ(before.days[0], 7);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModalScript script({Interact([&](wxDialog* dialog) {
      EditEverything(dialog);
      row.cancel(dialog);
    })});
    Click(&window, wxID_PREFERENCES);
    EXPECT_EQ(window.settings(), before);
  }
}

TEST_F(ClockWindowTest, ClosingInAnyWayEndsTheRunAndSavesTheSettings) {
  struct Row {
    const char* name;
    std::function<void(wxDialog*)> close;
  };
  const Row rows[] = {
      {"E&xit", [](wxDialog* window) { Click(window, wxID_CANCEL); }},
      {"Esc", [](wxDialog* window) { PressKey(window, WXK_ESCAPE); }},
      {"close box", [](wxDialog* window) { window->Close(); }},
      {"termination",
       [](wxDialog* window) { static_cast<CMFCTockwellDlg*>(window)->RequestExit(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings expected;
    const AlarmSettings before = Stored();
    {
      CMFCTockwellDlg& window = Open(Local(9, 0, 10));
      ModalScript script({Interact([&](wxDialog* main) {
                            Click(main, wxID_PREFERENCES);
                            expected = static_cast<CMFCTockwellDlg*>(main)->settings();
                            row.close(main);
                          }),
                          Interact([](wxDialog* settings) {
                            EditEverything(settings);
                            Click(settings, wxID_OK);
                          })});
      EXPECT_EQ(window.ShowModal(), wxID_CANCEL);
      EXPECT_EQ(Stored(), before) << "saved before the window was destroyed";
      Close();
    }
    EXPECT_EQ(expected.sound_file, u"/music/wake up.mp3");
    EXPECT_EQ(Stored(), expected);
    Seed(AlarmSettings{});
  }
}

TEST_F(ClockWindowTest, StopSoundIsHarmlessBeforeAnAlarmAndTwiceInARow) {
  TempFolder folder;
  const auto tone = MakeTone(folder.path() / "tone.wav", 2.0);
  ASSERT_FALSE(tone.empty());
  SeedDailyAlarm(Local(7, 30, 1), FromWx(wxString::FromUTF8(tone.string())));

  CMFCTockwellDlg& window = Open(Local(7, 30, 0));
  window.Show();
  for (int press = 0; press < 2; ++press) {
    Click(&window, CMFCTockwellDlg::kStopSoundId);
    EXPECT_EQ(window.tick_flags().ringing, 0);
  }
  RunEventsFor(1600ms);
  ASSERT_EQ(window.tick_flags().ringing, 1) << "the alarm did not start";
  for (int press = 0; press < 2; ++press) {
    Click(&window, CMFCTockwellDlg::kStopSoundId);
    EXPECT_EQ(window.tick_flags().ringing, 0);
  }
}

// The tone rings in place of the missing file: the alarm rings as for the file, and the box says
// why while the clock runs behind it.
TEST_F(ClockWindowTest, MissingFileRingsTheToneAndIsReportedOnceWhileTheClockRuns) {
  SeedDailyAlarm(Local(7, 30, 1), u"/nonexistent/alarm.mp3");
  // Heard by no test that listens to the session's sink.
  const PrivateSink sink;
  const ScopedEnvironment play_into_sink("PULSE_SINK", sink.name());

  std::string shown_at_box;
  std::string shown_after_box;
  std::int32_t ringing_at_box = 0;
  CMFCTockwellDlg& window = Open(Local(7, 30, 0));
  ModalScript script({[&](wxDialog*) {
    shown_at_box = DisplayText();
    ringing_at_box = window.tick_flags().ringing;
    RunEventsFor(1500ms);  // the box's own loop, as a user takes time to read it
    shown_after_box = DisplayText();
    return static_cast<int>(wxID_OK);
  }});
  window.Show();
  RunEventsFor(4s);

  ASSERT_EQ(script.seen().size(), 1u);
  EXPECT_EQ(script.seen()[0].caption, "MFCTockwell");
  EXPECT_EQ(wxString::FromUTF8(script.seen()[0].message), ToWx(kSoundErrorMessage));
  EXPECT_TRUE(script.seen()[0].style & wxICON_ERROR);
  EXPECT_EQ(ringing_at_box, 1);
  EXPECT_NE(shown_after_box, shown_at_box);
  EXPECT_EQ(window.tick_flags().ringing, 1) << "the tone rings on after the box";
  Click(&window, CMFCTockwellDlg::kStopSoundId);
  EXPECT_EQ(window.tick_flags().ringing, 0);
}

TEST_F(ClockWindowTest, WholeHoursAreSpokenAndAFailingVoiceIsReportedOnlyWhenDue) {
  struct Row {
    const char* name;
    std::int32_t talk;
    std::int32_t suptalk;
    int hour;  // the clock starts a second before it
    bool broken;
    std::vector<std::u16string> spoken;
    std::vector<std::string> boxes;
  };
  const std::string failure = "Speech Dispatcher is not available: no socket";
  const Row rows[] = {
      {"eight o'clock", 1, 1, 8, false, {u"8 hours."}, {}},
      {"suppressed at three", 1, 1, 3, false, {}, {}},
      {"spoken at three", 1, 0, 3, false, {u"3 hours."}, {}},
      {"broken voice, once an hour", 1, 0, 8, true, {}, {failure}},
      {"broken voice, speech off", 0, 0, 8, true, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings settings;
    settings.talk = row.talk;
    settings.suptalk = row.suptalk;
    settings.alarm_time = Local(7, 0, 0);
    Seed(settings);
    *voice_ = VoiceLog{.spoken = {}, .broken = row.broken};
    std::vector<std::string> boxes;
    {
      ModalScript script(std::vector<ModalScript::Step>(row.boxes.size(), Answer(wxID_OK)));
      CMFCTockwellDlg& window = Open(Local(row.hour - 1, 59, 59));
      window.Show();
      RunEventsFor(1800ms);
      for (const SeenDialog& seen : script.seen()) {
        boxes.push_back(seen.message);
      }
      EXPECT_EQ(DisplayText().substr(0, 6),
                (row.hour < 10 ? "0" : "") + std::to_string(row.hour) + ":00:");
      Close();
    }
    EXPECT_EQ(voice_->spoken, row.spoken);
    EXPECT_EQ(boxes, row.boxes);
  }
}

TEST_F(ClockWindowTest, AboutCommandOpensTheAboutBox) {
  CMFCTockwellDlg& window = Open(Local(9, 0, 0));
  window.Show();
  std::vector<std::string> texts;
  ModalScript script({Interact([&](wxDialog* about) {
    EXPECT_NE(dynamic_cast<CAboutDlg*>(about), nullptr);
    for (const wxWindow* child : about->GetChildren()) {
      if (const auto* text = dynamic_cast<const wxStaticText*>(child)) {
        texts.push_back(text->GetLabel().utf8_string());
      }
    }
    Click(about, wxID_OK);
  })});
  wxCommandEvent about(wxEVT_MENU, WindowMenu::kAbout);
  window.GetEventHandler()->ProcessEvent(about);
  wxTheApp->ProcessPendingEvents();
  ASSERT_EQ(script.seen().size(), 1u);
  EXPECT_EQ(script.seen()[0].caption, "About MFCTockwell");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Tockwell, Version 1.08");
  EXPECT_NE(texts[1].find("2026"), std::string::npos);
}

// While the alarm rings, Enter or Space silences it: the focus is on "Stop sound", and goes back
// where it was when the ring ends, however it ends.
TEST_F(ClockWindowTest, FocusIsOnStopSoundWhileTheAlarmRingsAndGoesBackAfter) {
  struct Row {
    const char* name;
    int focus_before;
    std::function<void(CMFCTockwellDlg&)> end;
  };
  const Row rows[] = {
      {"Stop sound from Settings", wxID_PREFERENCES,
       [](CMFCTockwellDlg& window) { Click(&window, CMFCTockwellDlg::kStopSoundId); }},
      {"Stop sound from E&xit", wxID_CANCEL,
       [](CMFCTockwellDlg& window) { Click(&window, CMFCTockwellDlg::kStopSoundId); }},
      {"snoozed", wxID_PREFERENCES,
       [](CMFCTockwellDlg& window) {
         wxCommandEvent snooze(wxEVT_MENU, WindowMenu::kSnooze);
         window.GetEventHandler()->ProcessEvent(snooze);
         wxTheApp->ProcessPendingEvents();
       }},
  };
  SeedDailyAlarm(Local(7, 30, 1), u"ring.mp3");
  // Nothing to hear: the sound rings for as long as the engine lets it.
  const auto log = std::make_shared<OutputLog>();
  open_sound_ = [log] { return std::make_unique<testing::FakeSound>(log); };
  const auto focused = [](CMFCTockwellDlg& window) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window.GetHandle()));
    for (wxWindow* child : window.GetChildren()) {
      if (child->GetHandle() == focus) {
        return child->GetId();
      }
    }
    return 0;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Open(Local(7, 30, 0), 500ms);
    window_->Show();
    RunEventsFor(200ms);
    window_->FindWindow(row.focus_before)->SetFocus();
    RunEventsFor(1500ms);
    ASSERT_EQ(window_->tick_flags().ringing, 1) << "the alarm did not start";
    EXPECT_EQ(focused(*window_), CMFCTockwellDlg::kStopSoundId);
    row.end(*window_);
    EXPECT_EQ(window_->tick_flags().ringing, 0);
    EXPECT_EQ(focused(*window_), row.focus_before);
    Close();
  }
}

// The window menu's entry opens the options over the clock's own; OK hands the edited ones to
// the clock, which keeps them at the close, and Cancel changes nothing.
TEST_F(ClockWindowTest, AlarmOptionsFromTheWindowMenuReachTheClockAndAreKept) {
  store_.Put(layout::kOptionsKeyPath, layout::kSnoozeMinutes, DwordValue(5));
  CMFCTockwellDlg& window = Open(Local(9, 0, 10));
  window.Show();
  RunEventsFor(300ms);
  const auto choose_options = [&window] {
    wxCommandEvent options(wxEVT_MENU, WindowMenu::kAlarmOptions);
    window.GetEventHandler()->ProcessEvent(options);
    wxTheApp->ProcessPendingEvents();
  };
  int shown_snooze = 0;
  {
    ModalScript script({Interact([&](wxDialog* dialog) {
      EXPECT_NE(dynamic_cast<CAlarmOptionsDlg*>(dialog), nullptr);
      auto* snooze = ControlOf<wxSpinCtrl>(dialog, CAlarmOptionsDlg::kSnoozeMinutesId);
      shown_snooze = snooze->GetValue();
      snooze->SetValue(25);
      Click(dialog, wxID_CANCEL);
    })});
    choose_options();
    EXPECT_EQ(script.seen().size(), 1u);
  }
  EXPECT_EQ(shown_snooze, 5);
  std::string shown_at_open;
  std::string shown_later;
  {
    ModalScript script({Interact([&](wxDialog* dialog) {
      // The clock goes on under the dialog.
      shown_at_open = DisplayText();
      RunEventsFor(1200ms);
      shown_later = DisplayText();
      shown_snooze = ControlOf<wxSpinCtrl>(dialog, CAlarmOptionsDlg::kSnoozeMinutesId)->GetValue();
      ControlOf<wxSpinCtrl>(dialog, CAlarmOptionsDlg::kSnoozeMinutesId)->SetValue(25);
      ControlOf<wxCheckBox>(dialog, CAlarmOptionsDlg::kRingOnceId)->SetValue(true);
      Click(dialog, wxID_OK);
    })});
    choose_options();
  }
  EXPECT_EQ(shown_snooze, 5) << "Cancel changed the options";
  EXPECT_NE(shown_later, shown_at_open) << "the display stood still under the dialog";
  Close();
  EXPECT_EQ(store_.Get(layout::kOptionsKeyPath, layout::kSnoozeMinutes), DwordValue(25));
  EXPECT_EQ(store_.Get(layout::kOptionsKeyPath, layout::kRingOnce), DwordValue(1));
}

// The display says when the alarm rings next, as a tooltip and to a screen reader, and follows
// what changes it: here the next ring skipped from the window menu.
TEST_F(ClockWindowTest, TimeDisplayTellsTheNextRing) {
  SeedDailyAlarm(Local(7, 30, 0), u"ring.mp3");
  CMFCTockwellDlg& window = Open(Local(6, 0, 0));
  window.Show();
  RunEventsFor(300ms);
  auto* display = ControlOf<TimeDisplay>(&window, CMFCTockwellDlg::kTimeDisplayId);
  const auto described = [display] {
    return std::string(atk_object_get_description(gtk_widget_get_accessible(display->GetHandle())));
  };
  EXPECT_EQ(display->GetToolTipText(), "Next alarm: Mon 07:30");
  EXPECT_EQ(described(), "Next alarm: Mon 07:30");
  wxCommandEvent skip(wxEVT_MENU, WindowMenu::kSkipNextAlarm);
  window.GetEventHandler()->ProcessEvent(skip);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(display->GetToolTipText(), "Next alarm: Tue 07:30");
  EXPECT_EQ(described(), "Next alarm: Tue 07:30");
}

// A ring that nobody answers stops by itself after its minutes and opens no box, which would
// wait over an empty room (the desktop's notification says it); the focus goes back.
TEST_F(ClockWindowTest, RingForStopsTheAlarmWithoutABox) {
  store_.Put(layout::kOptionsKeyPath, layout::kRingMinutes, DwordValue(1));
  SeedDailyAlarm(Local(7, 30, 1), u"ring.mp3");
  const auto log = std::make_shared<OutputLog>();
  open_sound_ = [log] { return std::make_unique<testing::FakeSound>(log); };
  const ModalScript no_box({});
  CMFCTockwellDlg& window = Open(Local(7, 30, 0), 500ms);
  window.Show();
  RunEventsFor(1500ms);
  ASSERT_EQ(window.tick_flags().ringing, 1) << "the alarm did not start";
  moved_ = std::chrono::seconds(59);
  RunEventsFor(1500ms);
  EXPECT_EQ(window.tick_flags().ringing, 0) << "it rang on after its minute";
  EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window.GetHandle())),
            window.FindWindow(wxID_PREFERENCES)->GetHandle());
}

// The box wraps its text; the words are the engine's.
std::string Unwrapped(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// OK keeps an alarm that no weekday lets ring, as the dialog's rule allows, and the window says
// so once in a warning box; an OK that leaves it so says nothing more.
TEST_F(ClockWindowTest, AlarmSwitchedOnWithNoWeekdayIsKeptAndToldOnceInAWarningBox) {
  CMFCTockwellDlg& window = Open(Local(9, 0, 10));
  window.Show();
  const auto switch_on = Interact([](wxDialog* dialog) {
    ControlOf<wxCheckBox>(dialog, CSettingsDlg::kAlarmOnId)->SetValue(true);
    ControlOf<wxTextCtrl>(dialog, CSettingsDlg::kSoundFileId)->ChangeValue("/music/wake up.mp3");
    Click(dialog, wxID_OK);
  });
  {
    ModalScript script({switch_on, Answer(wxID_OK)});
    Click(&window, wxID_PREFERENCES);
    ASSERT_EQ(script.seen().size(), 2u);
    EXPECT_EQ(script.seen()[1].caption, "MFCTockwell");
    EXPECT_EQ(Unwrapped(script.seen()[1].message),
              "The alarm is on, but no weekday is ticked: it will not ring until you tick a day "
              "in Settings.");
    EXPECT_TRUE(script.seen()[1].style & wxICON_WARNING);
  }
  EXPECT_EQ(window.settings().alarm_on, 1);
  EXPECT_EQ(window.settings().days, (std::array<std::int32_t, 7>{}));
  {
    ModalScript script({Interact([](wxDialog* dialog) { Click(dialog, wxID_OK); })});
    Click(&window, wxID_PREFERENCES);
    EXPECT_EQ(script.seen().size(), 1u) << "told again";
  }
}

// A save that fails while the session ends opens no box, which would hold up the log-out: the
// failure goes to standard error (and to the desktop's notifications).
TEST_F(ClockWindowTest, SaveThatFailsAtTheSessionsEndOpensNoBox) {
  CMFCTockwellDlg& window = Open(Local(9, 0, 10));
  window.Show();
  RunEventsFor(300ms);
  store_.FailOpens(-1, "the settings file registry.db: database or disk is full", false);
  const ModalScript no_box({});
  window.SessionEnds();
  ::testing::internal::CaptureStderr();
  Close();
  const std::string said = ::testing::internal::GetCapturedStderr();
  store_.FailOpens(0, {});
  EXPECT_NE(said.find("The settings could not be saved: the settings file registry.db: database "
                      "or disk is full."),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace tockwell::testing
