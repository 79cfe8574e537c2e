/*
 * Checks the Win32 alarm options dialog by running it modally and steering it with a script of
 * steps. Run builds the dialog from the given options, sets up the ModalScript and blocks in
 * DoModal until a step makes the dialog end; only then does it check that the steps were used up
 * and copy the options out. Act turns an action on the dialog into such a step. The actions write
 * what they see into locals of the test, which are compared after Run has returned, so the last
 * step of each script has to close the dialog.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "res/resource.h"
#include "tests/windows/modal_script.h"
#include "ui/win32/alarm_options_dlg_win32.h"

namespace tockwell::testing {
namespace {

constexpr const wchar_t* kCaption = L"Alarm options";

using Step = ModalScript::Step;

// What the dialog's fields show.
struct Shown {
  std::wstring snooze_minutes;
  std::wstring snooze_unit;
  // The position in the drop-down list, not a number of seconds: 120 seconds is entry 4, "2
  // minutes".
  LRESULT fade;
  LRESULT ring_for;
  LRESULT volume;
  std::wstring volume_value;
  bool heard_when_muted;
  bool ring_once;

  friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest finds this through the namespace of Shown and prints it when a comparison fails. Each
// wide character is cut to one char, which keeps ASCII text as it is.
void PrintTo(const Shown& shown, std::ostream* out) {
  const auto narrow = [](const std::wstring& text) {
    return std::string(text.begin(), text.end());
  };
  *out << "{" << narrow(shown.snooze_minutes) << " " << narrow(shown.snooze_unit) << ", "
       << shown.fade << ", " << shown.ring_for << ", " << shown.volume << " "
       << narrow(shown.volume_value) << ", " << shown.heard_when_muted << ", " << shown.ring_once
       << "}";
}

// Reads the controls themselves, not the dialog's options. The values fill Shown by position, so
// their order has to follow its members.
Shown ShownIn(HWND dialog) {
  return {TextOf(GetDlgItem(dialog, IDC_SNOOZE_MINUTES)),
          TextOf(GetDlgItem(dialog, IDC_SNOOZE_UNIT)),
          SendDlgItemMessageW(dialog, IDC_FADE, CB_GETCURSEL, 0, 0),
          SendDlgItemMessageW(dialog, IDC_RING_FOR, CB_GETCURSEL, 0, 0),
          SendDlgItemMessageW(dialog, IDC_VOLUME, TBM_GETPOS, 0, 0),
          TextOf(GetDlgItem(dialog, IDC_VOLUME_VALUE)),
          IsDlgButtonChecked(dialog, IDC_HEARD_WHEN_MUTED) == BST_CHECKED,
          IsDlgButtonChecked(dialog, IDC_RING_ONCE) == BST_CHECKED};
}

// The slider moved as the user's keys move it: the dialog hears of it.
void SetVolume(HWND dialog, int percent) {
  HWND slider = GetDlgItem(dialog, IDC_VOLUME);
  SendMessageW(slider, TBM_SETPOS, TRUE, percent);
  // TBM_SETPOS moves the thumb without notifying the parent, so the message that a real move
  // brings is sent by hand, with the position in the high word.
  SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, percent),
               reinterpret_cast<LPARAM>(slider));
}

class AlarmOptionsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The spin and trackbar classes belong to the common controls library and must be registered
    // before a dialog can create such controls.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
  }

  // Runs the dialog with the steps; on IDOK the values it handed back land in output.
  static INT_PTR Run(const AlarmOptions& input, std::vector<Step> steps,
                     AlarmOptions* output = nullptr) {
    CAlarmOptionsDlg dialog(input);
    // In place before DoModal, which does not return until the dialog has ended.
    ModalScript script(std::move(steps));
    const INT_PTR result = dialog.DoModal(nullptr);
    EXPECT_TRUE(script.finished());
    // Copied whatever the result was, so a caller should check for IDOK before relying on output,
    // as the tests do with ASSERT_EQ.
    if (output != nullptr) {
      *output = dialog.options();
    }
    return result;
  }

  // The step returns false while the dialog is not up yet, which leaves it to be tried again, and
  // true once the action has run on it.
  static Step Act(std::function<void(HWND)> action) {
    return [action] {
      HWND dialog = FindDialog(kCaption);
      if (dialog == nullptr) {
        return false;
      }
      action(dialog);
      return true;
    };
  }
};

TEST_F(AlarmOptionsDialogTest, ShowsItsControlsInTabOrderWithTheFocusOnTheSnoozeLength) {
  std::vector<ControlFacts> children;
  std::vector<std::wstring> fade;
  std::vector<std::wstring> ring_for;
  int focus = 0;
  Run(AlarmOptions{}, {Act([&](HWND dialog) {
        children = ChildrenOf(dialog);
        fade = ComboEntries(GetDlgItem(dialog, IDC_FADE));
        ring_for = ComboEntries(GetDlgItem(dialog, IDC_RING_FOR));
        // GetFocus knows only the calling thread's focus, so this relies on the step running in
        // the dialog's thread.
        focus = GetDlgCtrlID(GetFocus());
        PostClick(dialog, IDCANCEL);
      })});
  // Each label stands just before its field. A static text cannot take the focus, so its access
  // key passes to the next control that can; a control put between the two would get the key
  // instead.
  const std::vector<ControlFacts> expected = {
      {IDC_SNOOZE_LABEL, L"Static", L"&Snooze length:"},
      {IDC_SNOOZE_MINUTES, L"Edit", L"10"},
      {IDC_SNOOZE_SPIN, L"msctls_updown32", L""},
      {IDC_SNOOZE_UNIT, L"Static", L"minutes"},
      {IDC_FADE_LABEL, L"Static", L"&Grow gently:"},
      {IDC_FADE, L"ComboBox", L"Off"},
      {IDC_RING_FOR_LABEL, L"Static", L"&Ring for:"},
      {IDC_RING_FOR, L"ComboBox", L"Until stopped"},
      {IDC_VOLUME_LABEL, L"Static", L"Alarm &volume:"},
      {IDC_VOLUME, L"msctls_trackbar32", L""},
      {IDC_VOLUME_VALUE, L"Static", L"100%"},
      {IDC_HEARD_WHEN_MUTED, L"Button", L"&Heard when the sound is muted"},
      {IDC_RING_ONCE, L"Button", L"Ring &once"},
      {IDOK, L"Button", L"OK"},
      {IDCANCEL, L"Button", L"Cancel"},
  };
  EXPECT_EQ(children, expected);
  EXPECT_EQ(fade, (std::vector<std::wstring>{L"Off", L"15 seconds", L"30 seconds", L"1 minute",
                                             L"2 minutes", L"5 minutes"}));
  EXPECT_EQ(ring_for,
            (std::vector<std::wstring>{L"Until stopped", L"1 minute", L"5 minutes", L"10 minutes",
                                       L"15 minutes", L"30 minutes", L"60 minutes"}));
  EXPECT_EQ(focus, IDC_SNOOZE_MINUTES);
}

TEST_F(AlarmOptionsDialogTest, ShowsTheOptionsAndHandsThemBackAsEdited) {
  struct Row {
    const char* name;
    AlarmOptions stored;
    Shown shown;
    std::function<void(HWND)> edit;
    AlarmOptions returned;
  };
  AlarmOptions edited;
  edited.snooze_minutes = 1;
  edited.fade_seconds = 120;
  edited.ring_minutes = 15;
  edited.volume_percent = 40;
  edited.heard_when_muted = 0;
  edited.ring_once = 1;
  // Shown has no member for this one. The second row starts from the same value in skipping, and
  // so proves that OK hands it back untouched while the other fields change.
  edited.skipped_ring = 1797231600;
  AlarmOptions skipping;
  skipping.skipped_ring = 1797231600;
  // 7 seconds and 2 minutes are not entries of their lists, and the two flags are neither 0 nor 1.
  // A stored 61 falls back to the default of 10, unlike a typed 61, which is held at 60.
  AlarmOptions out_of_range;
  out_of_range.snooze_minutes = 61;
  out_of_range.fade_seconds = 7;
  out_of_range.ring_minutes = 2;
  out_of_range.volume_percent = 9;
  out_of_range.heard_when_muted = 2;
  out_of_range.ring_once = 3;
  const Shown defaults = {L"10", L"minutes", 0, 0, 100, L"100%", true, false};
  const Row rows[] = {
      {"the defaults", AlarmOptions{}, defaults, [](HWND) {}, AlarmOptions{}},
      {"every field edited, the skipped ring kept", skipping, defaults,
       [](HWND dialog) {
         SetDlgItemTextW(dialog, IDC_SNOOZE_MINUTES, L"1");
         // Setting the text of a single-line edit field sends EN_CHANGE, so the unit has to follow
         // at once, before OK.
         EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_SNOOZE_UNIT)), L"minute");
         // CB_SETCURSEL sends no CBN_SELCHANGE, so the dialog is not told of the new entry and has
         // to read it from the control. Entry 4 is 2 minutes in this list and 15 minutes in the
         // next, the 120 and 15 of edited.
         SendDlgItemMessageW(dialog, IDC_FADE, CB_SETCURSEL, 4, 0);
         SendDlgItemMessageW(dialog, IDC_RING_FOR, CB_SETCURSEL, 4, 0);
         SetVolume(dialog, 40);
         EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_VOLUME_VALUE)), L"40%");
         CheckDlgButton(dialog, IDC_HEARD_WHEN_MUTED, BST_UNCHECKED);
         CheckDlgButton(dialog, IDC_RING_ONCE, BST_CHECKED);
       },
       edited},
      {"edited ones shown as they are",
       edited,
       {L"1", L"minute", 4, 4, 40, L"40%", false, true},
       [](HWND) {},
       edited},
      {"values out of range shown as their defaults", out_of_range, defaults, [](HWND) {},
       AlarmOptions{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Shown shown{};
    AlarmOptions output;
    ASSERT_EQ(Run(row.stored, {Act([&](HWND dialog) {
                    // Taken before the edit, so it holds what the stored options alone produced.
                    shown = ShownIn(dialog);
                    row.edit(dialog);
                    PostClick(dialog, IDOK);
                  })},
                  &output),
              IDOK);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(output, row.returned);
  }
}

// The field takes digits only; what it holds comes back within the snooze's range.
TEST_F(AlarmOptionsDialogTest, TypedSnoozeLengthIsHeldWithinItsRange) {
  struct Row {
    const wchar_t* typed;
    std::uint32_t returned;
  };
  // Typed numbers are held between 1 and 60: 0 comes back as 1, and both 61 and 9999 as 60. An
  // empty field names no number and gives back the stored length.
  const Row rows[] = {{L"25", 25}, {L"0", 1}, {L"61", 60}, {L"9999", 60}, {L"", 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.typed, row.typed + wcslen(row.typed)));
    AlarmOptions stored;
    // Neither the default of 10 nor a limit of the range, so the 7 expected for the empty field
    // can only be the stored value.
    stored.snooze_minutes = 7;
    AlarmOptions output;
    ASSERT_EQ(Run(stored, {Act([&](HWND dialog) {
                    SetDlgItemTextW(dialog, IDC_SNOOZE_MINUTES, row.typed);
                    PostClick(dialog, IDOK);
                  })},
                  &output),
              IDOK);
    EXPECT_EQ(output.snooze_minutes, row.returned);
  }
}

TEST_F(AlarmOptionsDialogTest, CancelEscAndTheCloseBoxEndItWithoutOk) {
  struct Row {
    const char* name;
    std::function<void(HWND)> cancel;
  };
  // Esc is posted, not sent, because only a message taken from the queue passes through the modal
  // loop's dialog key handling, which turns it into IDCANCEL.
  const Row rows[] = {
      {"Cancel", [](HWND dialog) { PostClick(dialog, IDCANCEL); }},
      {"Esc", [](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Run(AlarmOptions{}, {Act([&](HWND dialog) {
                    // Leaves an edit pending, so that the dialog is cancelled with a change in it.
                    SetDlgItemTextW(dialog, IDC_SNOOZE_MINUTES, L"25");
                    row.cancel(dialog);
                  })}),
              IDCANCEL);
  }
}

// A label's access key takes the focus to the field after it, a check box's ticks it; Enter
// presses OK from any field.
TEST_F(AlarmOptionsDialogTest, AccessKeysReachTheirFieldsAndEnterPressesOk) {
  struct Row {
    wchar_t key;
    int focused;
  };
  // The focus starts on the snooze length, so its key comes after others have moved the focus
  // away; tried first, it would prove nothing.
  const Row rows[] = {
      {L'g', IDC_FADE},           {L'r', IDC_RING_FOR},         {L'v', IDC_VOLUME},
      {L's', IDC_SNOOZE_MINUTES}, {L'h', IDC_HEARD_WHEN_MUTED}, {L'o', IDC_RING_ONCE}};
  std::vector<int> focused;
  AlarmOptions output;
  std::vector<Step> steps;
  for (const Row& row : rows) {
    // Two steps for each key: the posted message is handled only after this step has returned to
    // the modal loop, so the next one reads the focus. Bit 29 is the context code, which says that
    // Alt is down.
    steps.push_back(Act([key = row.key](HWND) {
      // As Alt and the key arrive from the keyboard.
      PostMessageW(GetFocus(), WM_SYSCHAR, key, 1 << 29);
    }));
    steps.push_back(Act([&](HWND) { focused.push_back(GetDlgCtrlID(GetFocus())); }));
  }
  // By now the focus is on the "Ring once" check box, which is no push button, so Enter goes to
  // the dialog's default button.
  steps.push_back(Act([](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0); }));
  ASSERT_EQ(Run(AlarmOptions{}, std::move(steps), &output), IDOK);
  std::vector<int> expected;
  for (const Row& row : rows) {
    expected.push_back(row.focused);
  }
  EXPECT_EQ(focused, expected);
  // The defaults are ticked here and unticked for "Ring once"; one press of each key turns 1 into
  // 0 and 0 into 1.
  EXPECT_EQ(output.heard_when_muted, 0u) << "its access key did not tick it off";
  EXPECT_EQ(output.ring_once, 1u) << "its access key did not tick it";
}

}  // namespace
}  // namespace tockwell::testing
