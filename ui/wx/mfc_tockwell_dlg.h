#pragma once

#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "clock/alarm_clock.h"
#include "clock/clock_services.h"
#include "clock/clock_view.h"
#include "ui/wx/deferred_modal.h"
#include "ui/wx/desktop_notifications.h"

class wxMenu;

namespace tockwell {

class TimeDisplay;

// The clock's one window: it shows the clock engine it owns and forwards the user's actions to
// it. Its modal run is the program's run.
class CMFCTockwellDlg final : public wxDialog, private ClockView {
 public:
  enum ControlId {
    kTimeDisplayId = 1000,
    kStopSoundId = 1005,
  };

  explicit CMFCTockwellDlg(ClockServices services);
  ~CMFCTockwellDlg() override;  // saves the settings, whichever way the window was closed

  const AlarmSettings& settings() const { return clock_.settings(); }
  const ClockTickFlags& tick_flags() const { return clock_.tick_flags(); }

  // Closes the window as "E&xit" does, after closing its context menu if that is open; only
  // while no other modal window is open over it.
  void RequestExit();
  // Restores the window if it is minimised and raises it; a launcher's startup notification
  // id, when there is one, completes that launch and lets the window take the focus.
  void BringToFront(const std::string& startup_id = {});
  // The session ends or a termination signal came: the close that follows waits for no one.
  void SessionEnds();

 private:
  void CreateControls();
  void ArrangeControls();
  void KeepFixedSize();

  void OnInitDialog(wxInitDialogEvent& event);
  void OnTimer(wxTimerEvent& event);
  void RunTick();
  static int OnMapEvent(void* widget, void* event, void* self);
  void ArmTimer();
  void OnSettingsClicked(wxCommandEvent& event);
  void OnStopSoundClicked(wxCommandEvent& event);
  void OnContextMenu(wxContextMenuEvent& event);
  void OnMenuCommand(wxCommandEvent& event);
  void OnDestroy();

  void ShowTime(const std::u16string& text) override;
  void ShowError(const std::u16string& message) override;
  void AlarmStarted() override;
  void AlarmStopped() override;
  void ShowMissedAlarm(const std::u16string& message) override;
  void SnoozeChanged(const std::optional<LocalTimeFields>& until) override;
  void ShowCannotWake(const std::u16string& message) override;
  void ShowAlarmNotHeld(const std::u16string& message) override;
  void ShowWarning(const std::u16string& message) override;
  void ShowFailureAtSessionEnd(const std::u16string& message) override;
  void ShowAbout() override;
  void ShowAlarmOptions() override;
  void NextRingChanged(const std::u16string& description) override;
  void ShowUnanswered(const std::u16string& message) override;
  void MenuChanged() override;
  void CallForAttention();
  // While the alarm rings the focus is on "Stop sound", so that Enter or Space silences it; it
  // goes back where it was when the ring ends.
  void FocusStopSound();
  void FocusBackAfterRing();
  void WithdrawEndedRing();
  wxWindow* FocusedControl() const;
  void OnNotificationAction(DesktopNotifications::Slot slot, const std::string& action,
                            const std::string& activation_token);

  AlarmClock clock_;
  std::u16string time_text_;
  TimeDisplay* time_display_ = nullptr;
  wxWindow* exit_button_ = nullptr;
  wxWindow* stop_sound_ = nullptr;
  wxWeakRef<wxWindow> focus_before_ring_;
  wxSize fixed_client_size_;
  wxTimer timer_;
  wxMenu* open_menu_ = nullptr;
  DeferredModal after_click_;
  bool tick_queued_ = false;
  DesktopNotifications notifications_;
};

}  // namespace tockwell
