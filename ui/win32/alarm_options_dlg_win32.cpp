#include "ui/win32/alarm_options_dlg_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "res/resource.h"
#include "ui/win32/dialog_procedure.h"
#include "ui/win32/dialog_texts.h"
#include "ui/win32/error_box_win32.h"
#include "ui/win32/text_fit.h"
#include "ui/win32/wide_text.h"

namespace tockwell {
namespace {

constexpr WPARAM kVolumeTickEvery = 10;

}  // namespace

CAlarmOptionsDlg::CAlarmOptionsDlg(const AlarmOptions& current)
    : options_(WithinRange(current)),
      fade_choices_(FadeChoices()),
      ring_for_choices_(RingForChoices()) {}

INT_PTR CAlarmOptionsDlg::DoModal(HWND owner) {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ALARM_OPTIONS), owner,
                         DialogProcedure<CAlarmOptionsDlg, &CAlarmOptionsDlg::dialog_,
                                         &CAlarmOptionsDlg::HandleMessage>,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CAlarmOptionsDlg::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;  // the focus goes to the first tab stop, the snooze length
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog_, IDC_VOLUME)) {
        ShowVolume();
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_SNOOZE_MINUTES && HIWORD(wparam) == EN_CHANGE) {
        ShowSnoozeUnit();
        return TRUE;
      }
      if (HIWORD(wparam) != BN_CLICKED) {
        return FALSE;
      }
      if (LOWORD(wparam) == IDOK) {
        TransferFromControls();
        EndDialog(dialog_, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog_, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

void CAlarmOptionsDlg::OnInitDialog() {
  ShowTemplateTexts(dialog_, IDD_ALARM_OPTIONS);
  SendDlgItemMessageW(dialog_, IDC_SNOOZE_SPIN, UDM_SETRANGE32, kFewestSnoozeMinutes,
                      kMostSnoozeMinutes);
  SendDlgItemMessageW(dialog_, IDC_SNOOZE_SPIN, UDM_SETPOS32, 0, options_.snooze_minutes);
  FillChoices(IDC_FADE, fade_choices_, options_.fade_seconds);
  FillChoices(IDC_RING_FOR, ring_for_choices_, options_.ring_minutes);
  HWND volume = GetDlgItem(dialog_, IDC_VOLUME);
  SendMessageW(volume, TBM_SETRANGEMIN, FALSE, kQuietestVolumePercent);
  SendMessageW(volume, TBM_SETRANGEMAX, FALSE, kLoudestVolumePercent);
  SendMessageW(volume, TBM_SETTICFREQ, kVolumeTickEvery, 0);
  SendMessageW(volume, TBM_SETPAGESIZE, 0, kVolumeTickEvery);
  SendMessageW(volume, TBM_SETLINESIZE, 0, 1);
  SendMessageW(volume, TBM_SETPOS, TRUE, options_.volume_percent);
  CheckDlgButton(dialog_, IDC_HEARD_WHEN_MUTED,
                 options_.heard_when_muted == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog_, IDC_RING_ONCE, options_.ring_once == 1 ? BST_CHECKED : BST_UNCHECKED);
  ShowSnoozeUnit();
  ShowVolume();
  // Measured once the texts that show a value are in place.
  FitControlsToTexts(dialog_);
}

void CAlarmOptionsDlg::FillChoices(int control, const std::vector<OptionChoice>& choices,
                                   std::uint32_t value) {
  HWND list = GetDlgItem(dialog_, control);
  for (const OptionChoice& choice : choices) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ToWide(choice.label).c_str()));
  }
  SendMessageW(list, CB_SETCURSEL, ChoiceIndexOf(choices, value), 0);
}

std::uint32_t CAlarmOptionsDlg::Chosen(int control,
                                       const std::vector<OptionChoice>& choices) const {
  const LRESULT at = SendDlgItemMessageW(dialog_, control, CB_GETCURSEL, 0, 0);
  return choices[at >= 0 && static_cast<std::size_t>(at) < choices.size()
                     ? static_cast<std::size_t>(at)
                     : 0]
      .value;
}

std::uint32_t CAlarmOptionsDlg::SnoozeMinutes() const {
  BOOL typed = FALSE;
  const UINT minutes = GetDlgItemInt(dialog_, IDC_SNOOZE_MINUTES, &typed, FALSE);
  if (!typed) {
    return options_.snooze_minutes;
  }
  return std::clamp<std::uint32_t>(minutes, kFewestSnoozeMinutes, kMostSnoozeMinutes);
}

std::uint32_t CAlarmOptionsDlg::Volume() const {
  return static_cast<std::uint32_t>(SendDlgItemMessageW(dialog_, IDC_VOLUME, TBM_GETPOS, 0, 0));
}

void CAlarmOptionsDlg::ShowSnoozeUnit() {
  SetDlgItemTextW(dialog_, IDC_SNOOZE_UNIT, ToWide(SnoozeUnit(SnoozeMinutes())).c_str());
}

void CAlarmOptionsDlg::ShowVolume() {
  SetDlgItemTextW(dialog_, IDC_VOLUME_VALUE, ToWide(VolumeText(Volume())).c_str());
}

void CAlarmOptionsDlg::TransferFromControls() {
  options_.snooze_minutes = SnoozeMinutes();
  options_.fade_seconds = Chosen(IDC_FADE, fade_choices_);
  options_.ring_minutes = Chosen(IDC_RING_FOR, ring_for_choices_);
  options_.volume_percent = Volume();
  options_.heard_when_muted = IsDlgButtonChecked(dialog_, IDC_HEARD_WHEN_MUTED) == BST_CHECKED;
  options_.ring_once = IsDlgButtonChecked(dialog_, IDC_RING_ONCE) == BST_CHECKED;
  options_ = WithinRange(options_);
}

}  // namespace tockwell
