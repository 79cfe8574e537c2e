#include "ui/win32/settings_dlg_win32.h"

#include <commctrl.h>
#include <commdlg.h>

#include <array>
#include <string>

#include "clock/settings_rules.h"
#include "core/translation.h"
#include "res/resource.h"
#include "ui/win32/dialog_procedure.h"
#include "ui/win32/dialog_texts.h"
#include "ui/win32/error_box_win32.h"
#include "ui/win32/text_fit.h"
#include "ui/win32/wide_text.h"

namespace tockwell {
namespace {

// The flags in the order the dialog reads them: alarm on, the days Monday first, then speech.
constexpr std::array<int, 7> kDayControls = {IDC_MONDAY, IDC_TUESDAY,  IDC_WEDNESDAY, IDC_THURSDAY,
                                             IDC_FRIDAY, IDC_SATURDAY, IDC_SUNDAY};

bool IsFlagControl(int control) {
  return control == IDC_ALARM_ON || control == IDC_TALK || control == IDC_SUPTALK ||
         (control >= IDC_MONDAY && control <= IDC_SUNDAY);
}

// The picker takes its filter as pairs of NUL-terminated strings, ended by an empty one. Each
// name is translated alone; the patterns after them are the picker's, not the user's.
std::wstring PickerFilter() {
  std::wstring filter = ToWide(Tr(u"MP3 files (*.mp3)")) + L"|*.mp3|" +
                        ToWide(Tr(u"WAV files (*.wav)")) + L"|*.wav|" +
                        ToWide(Tr(u"All files (*.*)")) + L"|*.*";
  for (wchar_t& character : filter) {
    if (character == L'|') {
      character = L'\0';
    }
  }
  filter.append(2, L'\0');
  return filter;
}

}  // namespace

CSettingsDlg::CSettingsDlg(const AlarmSettings& current, const LocalCalendar& calendar)
    : settings_(current), calendar_(calendar) {}

INT_PTR CSettingsDlg::DoModal(HWND owner) {
  return DialogBoxParamW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETTINGS), owner,
      DialogProcedure<CSettingsDlg, &CSettingsDlg::dialog_, &CSettingsDlg::HandleMessage>,
      reinterpret_cast<LPARAM>(this));
}

INT_PTR CSettingsDlg::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      ShowTemplateTexts(dialog_, IDD_SETTINGS);
      FitControlsToTexts(dialog_);
      TransferToControls();
      return TRUE;  // the focus goes to the first tab stop, OK
    case WM_COMMAND: {
      const int control = LOWORD(wparam);
      if (HIWORD(wparam) != BN_CLICKED) {
        return FALSE;
      }
      if (control == IDOK) {
        OnOkClicked();
      } else if (control == IDCANCEL) {
        EndDialog(dialog_, IDCANCEL);
      } else if (control == IDC_OPEN_SOUND_FILE) {
        OnOpenSoundFileClicked();
      } else if (IsFlagControl(control)) {
        OnFlagClicked(reinterpret_cast<HWND>(lparam));
      } else {
        return FALSE;
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void CSettingsDlg::TransferToControls() {
  if (const auto local = calendar_.DateTimeOf(settings_.alarm_time)) {
    SYSTEMTIME shown{};
    shown.wYear = static_cast<WORD>(local->year);
    shown.wMonth = static_cast<WORD>(local->month);
    shown.wDay = static_cast<WORD>(local->day);
    shown.wDayOfWeek = static_cast<WORD>(calendar_.FieldsOf(settings_.alarm_time).weekday);
    shown.wHour = static_cast<WORD>(local->hour);
    shown.wMinute = static_cast<WORD>(local->minute);
    shown.wSecond = static_cast<WORD>(local->second);
    SendDlgItemMessageW(dialog_, IDC_ALARM_TIME, DTM_SETSYSTEMTIME, GDT_VALID,
                        reinterpret_cast<LPARAM>(&shown));
  }
  ShowFlag(IDC_ALARM_ON, settings_.alarm_on);
  SetDlgItemTextW(dialog_, IDC_SOUND_FILE, ToWide(settings_.sound_file).c_str());
  for (std::size_t day = 0; day < kDayControls.size(); ++day) {
    ShowFlag(kDayControls[day], settings_.days[day]);
  }
  ShowFlag(IDC_TALK, settings_.talk);
  ShowFlag(IDC_SUPTALK, settings_.suptalk);
}

void CSettingsDlg::TransferFromControls() {
  SYSTEMTIME picked{};
  if (SendDlgItemMessageW(dialog_, IDC_ALARM_TIME, DTM_GETSYSTEMTIME, 0,
                          reinterpret_cast<LPARAM>(&picked)) == GDT_VALID) {
    if (const auto changed = WithTimeOfDay(settings_.alarm_time, picked.wHour, picked.wMinute,
                                           picked.wSecond, calendar_)) {
      settings_.alarm_time = *changed;
    }
  }
  settings_.alarm_on = ReadFlag(IDC_ALARM_ON);
  settings_.sound_file = FromWide(ControlText(GetDlgItem(dialog_, IDC_SOUND_FILE)));
  for (std::size_t day = 0; day < kDayControls.size(); ++day) {
    settings_.days[day] = ReadFlag(kDayControls[day]);
  }
  settings_.talk = ReadFlag(IDC_TALK);
  settings_.suptalk = ReadFlag(IDC_SUPTALK);
}

// A flag of 2 is neither on nor off for the clock, so its box shows the undetermined state until
// the user clicks it; the user can still only tick or clear it. An automatic box cannot show that
// state, and an automatic three-state box would offer it to the user, so the box is a manual
// three-state one until its first click.
void CSettingsDlg::ShowFlag(int control, std::int32_t& flag) {
  const std::int32_t state = CheckStateOf(flag);
  const UINT type = state == BST_INDETERMINATE ? BS_3STATE : BS_AUTOCHECKBOX;
  SendDlgItemMessageW(dialog_, control, BM_SETSTYLE, type, FALSE);
  SendDlgItemMessageW(dialog_, control, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

std::int32_t CSettingsDlg::ReadFlag(int control) const {
  return static_cast<std::int32_t>(SendDlgItemMessageW(dialog_, control, BM_GETCHECK, 0, 0));
}

void CSettingsDlg::OnFlagClicked(HWND box) {
  if ((GetWindowLongW(box, GWL_STYLE) & BS_TYPEMASK) == BS_3STATE) {
    SendMessageW(box, BM_SETSTYLE, BS_AUTOCHECKBOX, TRUE);
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  }
}

void CSettingsDlg::OnOpenSoundFileClicked() {
  const std::wstring filter = PickerFilter();
  // Room for the longest path the system allows, not only MAX_PATH.
  std::wstring path(32768, L'\0');
  OPENFILENAMEW picker{};
  picker.lStructSize = sizeof(picker);
  picker.hwndOwner = dialog_;
  picker.lpstrFilter = filter.c_str();
  picker.nFilterIndex = 1;
  picker.lpstrFile = path.data();
  picker.nMaxFile = static_cast<DWORD>(path.size());
  const std::wstring title = ToWide(Tr(u"Open sound file"));
  picker.lpstrTitle = title.c_str();
  picker.lpstrDefExt = L"mp3";
  picker.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (GetOpenFileNameW(&picker)) {
    SetDlgItemTextW(dialog_, IDC_SOUND_FILE, path.c_str());
  }
}

void CSettingsDlg::OnOkClicked() {
  TransferFromControls();
  if (SoundFileMissing(settings_.alarm_on, settings_.sound_file)) {
    ShowErrorBox(dialog_, ToWide(Tr(u"Please use some sound file.")));
    return;
  }
  EndDialog(dialog_, IDOK);
}

}  // namespace tockwell
