#pragma once

#include <windows.h>

#include <vector>

#include "clock/options_choices.h"
#include "core/alarm_options.h"

namespace tockwell {

// Edits a copy of the alarm's options; the clock takes the copy over only after OK.
class CAlarmOptionsDlg final {
 public:
  explicit CAlarmOptionsDlg(const AlarmOptions& current);

  // Runs the dialog modally over the owner: IDOK after OK, IDCANCEL otherwise.
  INT_PTR DoModal(HWND owner);

  // The values that OK accepted; meaningful only after DoModal returned IDOK. What the dialog
  // does not show (the skipped ring) comes back as it went in.
  const AlarmOptions& options() const { return options_; }

 private:
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void OnInitDialog();
  void FillChoices(int control, const std::vector<OptionChoice>& choices, std::uint32_t value);
  std::uint32_t Chosen(int control, const std::vector<OptionChoice>& choices) const;
  // The minutes as typed, held within the field's range; nothing typed keeps the last value.
  std::uint32_t SnoozeMinutes() const;
  std::uint32_t Volume() const;
  void ShowSnoozeUnit();
  void ShowVolume();
  void TransferFromControls();

  AlarmOptions options_;
  std::vector<OptionChoice> fade_choices_;
  std::vector<OptionChoice> ring_for_choices_;
  HWND dialog_ = nullptr;
};

}  // namespace tockwell
