#include "ui/wx/settings_dlg.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "tests/support/time_zone_guard.h"
#include "tests/ui/ui_test_support.h"
#include "ui/wx/wx_text.h"

namespace tockwell::testing {
namespace {

constexpr std::array<int, 10> kFlagIds = {CSettingsDlg::kAlarmOnId,    CSettingsDlg::kMondayId,
                                          CSettingsDlg::kMondayId + 1, CSettingsDlg::kMondayId + 2,
                                          CSettingsDlg::kMondayId + 3, CSettingsDlg::kMondayId + 4,
                                          CSettingsDlg::kMondayId + 5, CSettingsDlg::kMondayId + 6,
                                          CSettingsDlg::kTalkId,       CSettingsDlg::kSupTalkId};

std::array<std::int32_t, 10> FlagsOf(const AlarmSettings& settings) {
  return {settings.alarm_on, settings.days[0], settings.days[1], settings.days[2],
          settings.days[3],  settings.days[4], settings.days[5], settings.days[6],
          settings.talk,     settings.suptalk};
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  TimePoint Local(int year, int month, int day, int hour, int minute, int second) const {
    return *calendar_.ToTimePoint({year, month, day, hour, minute, second});
  }

  AlarmSettings Usual() const {
    AlarmSettings settings;
    settings.alarm_time = Local(2026, 12, 14, 7, 30, 0);
    settings.sound_file = u"alarm.mp3";
    return settings;
  }

  // Runs the dialog over `input`; the script's first step sees the settings dialog itself.
  int Run(const AlarmSettings& input, std::vector<ModalScript::Step> steps,
          AlarmSettings* output = nullptr, std::vector<SeenDialog>* seen = nullptr) {
    ModalScript script(std::move(steps));
    CSettingsDlg dialog(nullptr, input, calendar_);
    const int result = dialog.ShowModal();
    if (output != nullptr) {
      *output = dialog.settings();
    }
    if (seen != nullptr) {
      *seen = script.seen();
    }
    return result;
  }

  TimeZoneGuard zone_{"Europe/Prague"};
  SystemCalendar calendar_;
};

TEST_F(SettingsDialogTest, FlagsShowAsTheBoxesCanAndComeBackFromThem) {
  struct Row {
    std::int32_t stored;
    wxCheckBoxState shown;
    std::int32_t returned;
  };
  const Row rows[] = {
      {0, wxCHK_UNCHECKED, 0},
      {1, wxCHK_CHECKED, 1},
      {2, wxCHK_UNDETERMINED, 2},
      {3, wxCHK_UNCHECKED, 0},
      {7, wxCHK_UNCHECKED, 0},
      {-1, wxCHK_UNCHECKED, 0},
      {std::numeric_limits<std::int32_t>::min(), wxCHK_UNCHECKED, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    AlarmSettings input = Usual();
    input.alarm_on = input.talk = input.suptalk = row.stored;
    input.days.fill(row.stored);
    AlarmSettings output;
    const int result =
        Run(input, {Interact([&](wxDialog* dialog) {
              for (const int id : kFlagIds) {
                EXPECT_EQ(ControlOf<wxCheckBox>(dialog, id)->Get3StateValue(), row.shown)
                    << "control " << id;
              }
              Click(dialog, wxID_OK);
            })},
            &output);
    ASSERT_EQ(result, wxID_OK);
    std::array<std::int32_t, 10> expected;
    expected.fill(row.returned);
    EXPECT_EQ(FlagsOf(output), expected);
  }
}

TEST_F(SettingsDialogTest, OnlyTheTimeOfDayChangesAndTheDateComesBack) {
  struct Row {
    const char* name;
    TimePoint stored;
    int hour, minute, second;  // what the user sets; -1 leaves the picker alone
    TimePoint expected;
  };
  const Row rows[] = {
      {"untouched", Local(2026, 12, 14, 7, 30, 0), -1, -1, -1, Local(2026, 12, 14, 7, 30, 0)},
      {"evening", Local(2026, 12, 14, 7, 30, 0), 21, 15, 5, Local(2026, 12, 14, 21, 15, 5)},
      {"old date kept", Local(1999, 1, 1, 6, 0, 0), 6, 45, 0, Local(1999, 1, 1, 6, 45, 0)},
      {"summer date kept", Local(2026, 7, 1, 23, 59, 59), 0, 0, 1, Local(2026, 7, 1, 0, 0, 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings input = Usual();
    input.alarm_time = row.stored;
    AlarmSettings output;
    const int result = Run(input, {Interact([&](wxDialog* dialog) {
                             auto* picker =
                                 ControlOf<wxTimePickerCtrl>(dialog, CSettingsDlg::kAlarmTimeId);
                             const LocalTimeFields shown = calendar_.FieldsOf(row.stored);
                             int hour = -1, minute = -1, second = -1;
                             EXPECT_TRUE(picker->GetTime(&hour, &minute, &second));
                             EXPECT_EQ(hour, shown.hour);
                             EXPECT_EQ(minute, shown.minute);
                             EXPECT_EQ(second, shown.second);
                             if (row.hour >= 0) {
                               picker->SetTime(row.hour, row.minute, row.second);
                             }
                             Click(dialog, wxID_OK);
                           })},
                           &output);
    ASSERT_EQ(result, wxID_OK);
    EXPECT_EQ(output.alarm_time, row.expected);
  }
}

TEST_F(SettingsDialogTest, OkWantsASoundFileOnlyWhileTheAlarmIsOn) {
  struct Row {
    const char* name;
    bool alarm_on;
    std::u16string path;
    bool accepted;
  };
  const Row rows[] = {
      {"on, empty", true, u"", false},
      {"on, spaces and tabs", true, u"  \t ", false},
      {"on, no-break and ideographic spaces", true, u"\u00A0\u3000\u2029", false},
      {"on, spaced path comes back spaced", true, u" song.mp3 ", true},
      {"on, zero-width space is not white", true, u"\u200B", true},
      {"off, empty", false, u"", true},
      {"off, blank", false, u"   ", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings output;
    std::vector<SeenDialog> seen;
    bool stayed_open = false;
    std::vector<ModalScript::Step> steps = {Interact([&](wxDialog* dialog) {
      ControlOf<wxCheckBox>(dialog, CSettingsDlg::kAlarmOnId)->SetValue(row.alarm_on);
      ControlOf<wxTextCtrl>(dialog, CSettingsDlg::kSoundFileId)->ChangeValue(ToWx(row.path));
      Click(dialog, wxID_OK);
      if (dialog->IsModal()) {
        stayed_open = true;
        EXPECT_EQ(FromWx(ControlOf<wxTextCtrl>(dialog, CSettingsDlg::kSoundFileId)->GetValue()),
                  row.path);
        EXPECT_TRUE(ControlOf<wxCheckBox>(dialog, CSettingsDlg::kAlarmOnId)->GetValue());
        Click(dialog, wxID_CANCEL);
      }
    })};
    if (!row.accepted) {
      steps.push_back(Answer(wxID_OK));
    }
    const int result = Run(Usual(), std::move(steps), &output, &seen);

    EXPECT_EQ(stayed_open, !row.accepted);
    if (row.accepted) {
      ASSERT_EQ(result, wxID_OK);
      EXPECT_EQ(output.sound_file, row.path);
      EXPECT_EQ(output.alarm_on, row.alarm_on ? 1 : 0);
      EXPECT_EQ(seen.size(), 1u);
    } else {
      EXPECT_EQ(result, wxID_CANCEL);
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[1].caption, "MFCTockwell");
      EXPECT_EQ(seen[1].message, "Please use some sound file.");
      EXPECT_TRUE(seen[1].style & wxICON_ERROR);
    }
  }
}

// Picking a real file goes through the toolkit's own dialog; the end-to-end tests do that.
TEST_F(SettingsDialogTest, CancelledFilePickerOffersTheSoundFiltersAndChangesNothing) {
  AlarmSettings output;
  std::string edit_after;
  const int result = Run(
      Usual(),
      {Interact([&](wxDialog* dialog) {
         Click(dialog, CSettingsDlg::kOpenSoundFileId);
         edit_after =
             ControlOf<wxTextCtrl>(dialog, CSettingsDlg::kSoundFileId)->GetValue().utf8_string();
         Click(dialog, wxID_OK);
       }),
       [](wxDialog* dialog) {
         auto* picker = dynamic_cast<wxFileDialog*>(dialog);
         EXPECT_NE(picker, nullptr);
         if (picker != nullptr) {
           EXPECT_EQ(picker->GetWildcard(),
                     "MP3 files (*.mp3)|*.mp3|WAV files (*.wav)|*.wav|All files (*.*)|*.*");
           EXPECT_EQ(picker->GetFilterIndex(), 0);
           EXPECT_EQ(picker->GetPath(), "");
           EXPECT_TRUE(picker->HasFlag(wxFD_OPEN));
         }
         return static_cast<int>(wxID_CANCEL);
       }},
      &output);
  ASSERT_EQ(result, wxID_OK);
  EXPECT_EQ(edit_after, "alarm.mp3");
  EXPECT_EQ(output.sound_file, u"alarm.mp3");
}

}  // namespace
}  // namespace tockwell::testing
