#pragma once

#include <windows.h>

#include <cstdint>

#include "core/alarm_settings.h"
#include "core/local_time.h"

namespace tockwell {

// Edits a copy of the clock's settings; the clock takes the copy over only after OK.
class CSettingsDlg final {
 public:
  CSettingsDlg(const AlarmSettings& current, const LocalCalendar& calendar);

  // Runs the dialog modally over the owner: IDOK after an accepted OK, IDCANCEL otherwise.
  INT_PTR DoModal(HWND owner);

  // The values that OK accepted; meaningful only after DoModal returned IDOK.
  const AlarmSettings& settings() const { return settings_; }

 private:
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void TransferToControls();
  void TransferFromControls();
  void ShowFlag(int control, std::int32_t& flag);
  std::int32_t ReadFlag(int control) const;
  void OnFlagClicked(HWND box);
  void OnOpenSoundFileClicked();
  void OnOkClicked();

  AlarmSettings settings_;
  const LocalCalendar& calendar_;
  HWND dialog_ = nullptr;
};

}  // namespace tockwell
