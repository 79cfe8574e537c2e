/*
 * Runs the real settings dialog and works it as a user would, by typing, clicking and picking,
 * then checks what it showed and which settings it handed back. The dialog is modal and blocks its
 * caller, so each test first prepares a list of steps that act while it is open. A step returns
 * false when its window is not there and true once it has acted. The fixture provides common
 * starting settings, the runner and small step builders. Steps write their findings into local
 * variables of the test, which are checked after the dialog has closed.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "res/resource.h"
#include "tests/windows/modal_script.h"
#include "ui/win32/settings_dlg_win32.h"

namespace tockwell::testing {
namespace {

constexpr const wchar_t* kCaption = L"Settings";
constexpr const wchar_t* kBoxCaption = L"MFCTockwell";
constexpr int kMessageText = 0xFFFF;  // the message box's text control
constexpr int kFileNameBox = 0x047C;  // the file picker's file name (cmb13)
// In the same order as the values from FlagsOf: alarm, Monday to Sunday, the two talk flags.
constexpr std::array<int, 10> kFlagIds = {IDC_ALARM_ON, IDC_MONDAY, IDC_TUESDAY,  IDC_WEDNESDAY,
                                          IDC_THURSDAY, IDC_FRIDAY, IDC_SATURDAY, IDC_SUNDAY,
                                          IDC_TALK,     IDC_SUPTALK};

using Step = ModalScript::Step;

std::array<std::int32_t, 10> FlagsOf(const AlarmSettings& settings) {
  return {settings.alarm_on, settings.days[0], settings.days[1], settings.days[2],
          settings.days[3],  settings.days[4], settings.days[5], settings.days[6],
          settings.talk,     settings.suptalk};
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  // The date picker's window class has to be registered before a dialog that contains one can be
  // created. Once for the whole suite is enough.
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
  }

  TimePoint Local(int year, int month, int day, int hour, int minute, int second) const {
    const auto instant = calendar_.ToTimePoint({year, month, day, hour, minute, second});
    // Not fatal, as the function returns a value: a time that cannot be converted is recorded as a
    // failure and becomes 0.
    EXPECT_TRUE(instant);
    return instant.value_or(0);
  }

  // The starting point of the tests, which change only the fields they are about. It is valid as
  // it stands: the alarm is on and a sound file is named, so OK is accepted.
  AlarmSettings Usual() const {
    AlarmSettings settings;
    settings.alarm_on = 1;
    settings.alarm_time = Local(2026, 3, 29, 7, 0, 0);
    settings.days = {1, 1, 1, 1, 1, 0, 0};
    settings.sound_file = u"C:\\sounds\\ring.mp3";
    return settings;
  }

  // Runs the dialog with the steps; on IDOK the values it handed back land in output.
  INT_PTR Run(const AlarmSettings& input, std::vector<Step> steps, AlarmSettings* output) {
    CSettingsDlg dialog(input, calendar_);
    // The script must exist before DoModal, which does not return until the dialog is closed. The
    // steps therefore have to end with something that closes it.
    ModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal(nullptr);
    // Catches a dialog that closed before all its steps were done.
    EXPECT_TRUE(script.finished());
    // The settings are copied whatever button closed the dialog, so a test has to look at the
    // result before it relies on them.
    if (output != nullptr) {
      *output = dialog.settings();
    }
    return result;
  }

  static HWND Dialog() { return FindDialog(kCaption); }

  // Wraps an action in a step that looks the dialog up afresh each time it runs and reports false
  // when there is none. The action is copied into the step, but variables it captures by reference
  // must live until Run returns.
  static Step Act(std::function<void(HWND)> action) {
    return [action] {
      HWND dialog = Dialog();
      if (dialog == nullptr) {
        return false;
      }
      action(dialog);
      return true;
    };
  }

  static Step Click(int control) {
    return Act([control](HWND dialog) { PostClick(dialog, control); });
  }

  // The dialog and Local share this calendar, so both turn local times into instants by the same
  // rules.
  SystemCalendar calendar_;
};

TEST_F(SettingsDialogTest, ShowsItsControlsInTabOrderWithTheFocusOnOk) {
  std::vector<ControlFacts> children;
  int focus = 0;
  LONG picker_style = 0;
  Run(Usual(),
      {Act([&](HWND dialog) {
         children = ChildrenOf(dialog);
         // GetFocus sees only windows of the calling thread's input queue, so this works because
         // the step runs on the dialog's own thread.
         focus = GetDlgCtrlID(GetFocus());
         picker_style = GetWindowLongW(GetDlgItem(dialog, IDC_ALARM_TIME), GWL_STYLE);
       }),
       Click(IDCANCEL)},
      nullptr);
  std::vector<ControlFacts> expected = {
      {IDOK, L"Button", L"OK"},
      {IDCANCEL, L"Button", L"Cancel"},
      {IDC_SOUND_FILE, L"Edit", L"C:\\sounds\\ring.mp3"},
      {IDC_ALARM_TIME, L"SysDateTimePick32", L""},
      {IDC_ALARM_ON, L"Button", L"Alarm On"},
      {IDC_OPEN_SOUND_FILE, L"Button", L"Open sound file ..."},
      {IDC_MONDAY, L"Button", L"Mo"},
      {IDC_TUESDAY, L"Button", L"Tu"},
      {IDC_WEDNESDAY, L"Button", L"We"},
      {IDC_THURSDAY, L"Button", L"Th"},
      {IDC_FRIDAY, L"Button", L"Fr"},
      {IDC_SATURDAY, L"Button", L"Sa"},
      {IDC_SUNDAY, L"Button", L"Su"},
      {IDC_TALK, L"Button", L"Talk each whole hour"},
      {IDC_SUPTALK, L"Button", L"Suppress talking since 00:00 until 08:00"},
  };
  // The picker shows the time as its text; only its place in the order matters here.
  ASSERT_EQ(children.size(), expected.size());
  children[3].text.clear();
  EXPECT_EQ(children, expected);
  EXPECT_EQ(focus, IDOK);
  // DTS_TIMEFORMAT is made of more than one bit, one of them shared with DTS_UPDOWN, so the masked
  // value is compared with the whole constant and not just with zero.
  EXPECT_EQ(picker_style & DTS_TIMEFORMAT, DTS_TIMEFORMAT);
}

TEST_F(SettingsDialogTest, EveryFlagShowsItsStateAndComesBack) {
  struct Row {
    std::int32_t stored;
    LRESULT shown;
    std::int32_t returned;
  };
  // Only 0, 1 and 2 are states of a box and survive the round trip. Any other number, negative
  // ones included, shows as unticked and comes back as 0, not as the number that was stored.
  const Row rows[] = {
      {0, BST_UNCHECKED, 0},
      {1, BST_CHECKED, 1},
      {2, BST_INDETERMINATE, 2},
      {3, BST_UNCHECKED, 0},
      {7, BST_UNCHECKED, 0},
      {-1, BST_UNCHECKED, 0},
      {std::numeric_limits<std::int32_t>::min(), BST_UNCHECKED, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stored);
    AlarmSettings input = Usual();
    // All ten flags get the same value, so one row tests every box at once.
    input.alarm_on = input.talk = input.suptalk = row.stored;
    input.days.fill(row.stored);
    AlarmSettings output;
    ASSERT_EQ(Run(input, {Act([&](HWND dialog) {
                    for (const int id : kFlagIds) {
                      EXPECT_EQ(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0), row.shown)
                          << "control " << id;
                    }
                    PostClick(dialog, IDOK);
                  })},
                  &output),
              IDOK);
    std::array<std::int32_t, 10> expected;
    expected.fill(row.returned);
    EXPECT_EQ(FlagsOf(output), expected);
  }
}

// The user can only tick or clear a box: an undetermined one becomes ticked at the first click.
TEST_F(SettingsDialogTest, UndeterminedBoxTurnsTwoStateAtTheFirstClick) {
  AlarmSettings input = Usual();
  input.days[0] = 2;
  std::vector<LRESULT> states;
  // A step holds nothing that is used up, so the same one can stand in the script four times. Each
  // run adds one state, giving 2, 1, 0, 1 around the three clicks.
  const auto record = Act([&](HWND dialog) {
    states.push_back(SendDlgItemMessageW(dialog, IDC_MONDAY, BM_GETCHECK, 0, 0));
  });
  AlarmSettings output;
  ASSERT_EQ(Run(input,
                {record, Click(IDC_MONDAY), record, Click(IDC_MONDAY), record, Click(IDC_MONDAY),
                 record, Click(IDOK)},
                &output),
            IDOK);
  EXPECT_EQ(states,
            (std::vector<LRESULT>{BST_INDETERMINATE, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
  EXPECT_EQ(output.days[0], 1);
}

TEST_F(SettingsDialogTest, OkNeedsASoundFileWhenTheAlarmIsOn) {
  struct Row {
    const char* name;
    std::int32_t alarm_on;
    const wchar_t* typed;
    bool refused;
  };
  // Blanks alone count as no path, and a path is needed only while the alarm is on.
  const Row rows[] = {
      {"alarm on, no path", 1, L"", true},
      {"alarm on, blanks only", 1, L" \t  ", true},
      {"alarm off, no path", 0, L"", false},
      {"alarm on, path between spaces", 1, L" ring.mp3 ", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AlarmSettings input = Usual();
    input.alarm_on = row.alarm_on;
    std::wstring message;
    HWND box_owner = nullptr;
    HWND dialog_seen = nullptr;
    std::wstring path_after_box;
    std::vector<Step> steps = {Act([&](HWND dialog) {
                                 dialog_seen = dialog;
                                 SetDlgItemTextW(dialog, IDC_SOUND_FILE, row.typed);
                               }),
                               Click(IDOK)};
    // Only a refused OK opens the message box and leaves the dialog open, so only then are there
    // further steps. In the other rows the click on OK already ends the dialog.
    if (row.refused) {
      steps.push_back([&] {
        HWND box = FindDialog(kBoxCaption);
        if (box == nullptr) {
          return false;
        }
        message = TextOf(GetDlgItem(box, kMessageText));
        box_owner = GetWindow(box, GW_OWNER);
        // Posted, not sent, so the step returns before the box handles the message and closes.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
      });
      // Waits until the box is gone before the dialog is touched again.
      steps.push_back([] { return FindDialog(kBoxCaption) == nullptr; });
      steps.push_back(Act([&](HWND dialog) {
        path_after_box = TextOf(GetDlgItem(dialog, IDC_SOUND_FILE));
        PostClick(dialog, IDCANCEL);
      }));
    }
    AlarmSettings output;
    const INT_PTR result = Run(input, std::move(steps), &output);
    if (row.refused) {
      // The dialog ended through the later Cancel, which shows that the refused OK did not close
      // it.
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(message, L"Please use some sound file.");
      EXPECT_EQ(box_owner, dialog_seen);
      EXPECT_EQ(path_after_box, row.typed);
    } else {
      EXPECT_EQ(result, IDOK);
      // The path comes back exactly as typed: " ring.mp3 " keeps both spaces. The copy goes unit
      // by unit, since wchar_t and char16_t are both 16 bits wide on Windows.
      EXPECT_EQ(output.sound_file, std::u16string(row.typed, row.typed + wcslen(row.typed)));
    }
  }
}

TEST_F(SettingsDialogTest, OnlyTheTimeOfDayChangesAndTheDateComesBack) {
  SYSTEMTIME shown{};
  AlarmSettings output;
  ASSERT_EQ(Run(Usual(), {Act([&](HWND dialog) {
                  SendDlgItemMessageW(dialog, IDC_ALARM_TIME, DTM_GETSYSTEMTIME, 0,
                                      reinterpret_cast<LPARAM>(&shown));
                  // Starting from a copy of what the picker holds leaves the date alone, so only
                  // the time of day is changed, from 07:00:00 to 06:45:30.
                  SYSTEMTIME picked = shown;
                  picked.wHour = 6;
                  picked.wMinute = 45;
                  picked.wSecond = 30;
                  SendDlgItemMessageW(dialog, IDC_ALARM_TIME, DTM_SETSYSTEMTIME, GDT_VALID,
                                      reinterpret_cast<LPARAM>(&picked));
                  PostClick(dialog, IDOK);
                })},
                &output),
            IDOK);
  EXPECT_EQ(shown.wHour, 7);
  EXPECT_EQ(shown.wMinute, 0);
  EXPECT_EQ(shown.wSecond, 0);
  // The expected instant combines the original date, 29 March 2026, with the picked time.
  EXPECT_EQ(output.alarm_time, Local(2026, 3, 29, 6, 45, 30));
}

TEST_F(SettingsDialogTest, PickerPutsTheChosenPathInTheEditOnlyOnOk) {
  struct Row {
    const char* name;
    int answer;
    std::wstring expected_path;
  };
  // The picker adds the default extension to a typed name only when that file exists.
  wchar_t folder[MAX_PATH] = {};
  // The returned folder ends in a backslash, so the file name can be appended directly.
  GetTempPathW(MAX_PATH, folder);
  const std::wstring typed = std::wstring(folder) + L"tockwell-alarm";
  const std::wstring existing = typed + L".mp3";
  // An empty file is enough, as only its existence matters. The handle is closed at once, and the
  // file is deleted after the last row.
  HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  // Both rows type the same name; only the button differs. After Cancel the edit must still show
  // the path the dialog started with.
  const Row rows[] = {
      {"chosen", IDOK, existing},
      {"cancelled", IDCANCEL, L"C:\\sounds\\ring.mp3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::wstring> filters;
    std::wstring path;
    Run(Usual(),
        {Click(IDC_OPEN_SOUND_FILE),
         [&] {
           HWND picker = FindDialog(L"Open sound file");
           // The picker's window can exist before its controls do, so the step also waits for the
           // file name box before it reads or types anything.
           if (picker == nullptr || GetDlgItem(picker, kFileNameBox) == nullptr) {
             return false;
           }
           filters = ComboEntries(GetDlgItem(picker, cmb1));
           // A name typed without an extension gets the default one.
           SetDlgItemTextW(picker, kFileNameBox, typed.c_str());
           PostMessageW(picker, WM_COMMAND, row.answer, 0);
           return true;
         },
         [] { return FindDialog(L"Open sound file") == nullptr; }, Act([&](HWND dialog) {
           // Read from the edit while the dialog is still open, since Cancel then closes it and
           // the test takes no settings back.
           path = TextOf(GetDlgItem(dialog, IDC_SOUND_FILE));
           PostClick(dialog, IDCANCEL);
         })},
        nullptr);
    EXPECT_EQ(filters, (std::vector<std::wstring>{L"MP3 files (*.mp3)", L"WAV files (*.wav)",
                                                  L"All files (*.*)"}));
    EXPECT_EQ(path, row.expected_path);
  }
  DeleteFileW(existing.c_str());
}

}  // namespace
}  // namespace tockwell::testing
