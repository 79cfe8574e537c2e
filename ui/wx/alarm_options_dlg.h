#pragma once

#include <vector>

#include <wx/dialog.h>

#include "clock/options_choices.h"
#include "core/alarm_options.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxSlider;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

namespace tockwell {

// Edits a copy of the alarm's options; the clock takes the copy over only after OK.
class CAlarmOptionsDlg final : public wxDialog {
 public:
  // The numbers of the Windows template's controls, so that the tests of both speak alike.
  enum ControlId {
    kSnoozeLabelId = 1100,
    kSnoozeMinutesId = 1101,
    kSnoozeUnitId = 1103,
    kFadeLabelId = 1104,
    kFadeId = 1105,
    kRingForLabelId = 1106,
    kRingForId = 1107,
    kVolumeLabelId = 1108,
    kVolumeId = 1109,
    kVolumeValueId = 1110,
    kHeardWhenMutedId = 1111,
    kRingOnceId = 1112,
  };

  CAlarmOptionsDlg(wxWindow* owner, const AlarmOptions& current);

  // The values that OK accepted; meaningful only after ShowModal returned wxID_OK. What the
  // dialog does not show (the skipped ring) comes back as it went in.
  const AlarmOptions& options() const { return options_; }

  bool TransferDataToWindow() override;
  bool TransferDataFromWindow() override;

 private:
  void CreateControls();
  void ArrangeControls();
  void OnSnoozeArrows(wxSpinEvent& event);
  void OnSnoozeTyped(wxCommandEvent& event);
  void OnVolumeMoved(wxCommandEvent& event);
  void ShowSnoozeUnit();
  void ShowVolume();

  AlarmOptions options_;
  std::vector<OptionChoice> fade_choices_;
  std::vector<OptionChoice> ring_for_choices_;

  wxSpinCtrl* snooze_minutes_ = nullptr;
  wxStaticText* snooze_unit_ = nullptr;
  wxChoice* fade_ = nullptr;
  wxChoice* ring_for_ = nullptr;
  wxSlider* volume_ = nullptr;
  wxStaticText* volume_value_ = nullptr;
  wxCheckBox* heard_when_muted_ = nullptr;
  wxCheckBox* ring_once_ = nullptr;
};

}  // namespace tockwell
