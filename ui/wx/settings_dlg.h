#pragma once

#include <array>

#include <wx/dialog.h>

#include "core/alarm_settings.h"
#include "core/local_time.h"
#include "ui/wx/deferred_modal.h"

class wxCheckBox;
class wxTextCtrl;
class wxTimePickerCtrl;

namespace tockwell {

// Edits a copy of the clock's settings; the clock takes the copy over only after OK.
class CSettingsDlg final : public wxDialog {
 public:
  enum ControlId {
    kSoundFileId = 1001,
    kAlarmTimeId = 1002,
    kAlarmOnId = 1003,
    kOpenSoundFileId = 1004,
    kMondayId = 1006,  // to 1012 for Sunday
    kTalkId = 1014,
    kSupTalkId = 1015,
  };

  CSettingsDlg(wxWindow* owner, const AlarmSettings& current, const LocalCalendar& calendar);

  // The values that OK accepted; meaningful only after ShowModal returned wxID_OK.
  const AlarmSettings& settings() const { return settings_; }

  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

 private:
  void CreateControls();
  void ArrangeControls();
  void OnOpenSoundFileClicked(wxCommandEvent& event);
  void OnOkClicked(wxCommandEvent& event);

  AlarmSettings settings_;
  const LocalCalendar& calendar_;

  wxTextCtrl* sound_file_ = nullptr;
  wxTimePickerCtrl* alarm_time_ = nullptr;
  wxCheckBox* alarm_on_ = nullptr;
  wxWindow* open_sound_file_ = nullptr;
  std::array<wxCheckBox*, 7> days_{};
  wxCheckBox* talk_ = nullptr;
  wxCheckBox* suptalk_ = nullptr;
  DeferredModal after_click_;
};

}  // namespace tockwell
