#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "clock/alarm_clock.h"
#include "clock/clock_services.h"
#include "clock/clock_view.h"
#include "ui/win32/display_tips.h"

namespace tockwell {

// The clock's one window: it shows the clock engine it owns and forwards the user's actions to
// it. Its modal run is the program's run.
class CMFCTockwellDlg final : private ClockView {
 public:
  static constexpr UINT_PTR kTickTimer = 1;

  // Opens the voice at once; the settings and the sound wait for the window.
  explicit CMFCTockwellDlg(ClockServices services);
  ~CMFCTockwellDlg();
  CMFCTockwellDlg(const CMFCTockwellDlg&) = delete;
  CMFCTockwellDlg& operator=(const CMFCTockwellDlg&) = delete;

  // Runs the window until it closes; the settings are saved by then.
  INT_PTR DoModal();

  const AlarmSettings& settings() const { return clock_.settings(); }
  const ClockTickFlags& tick_flags() const { return clock_.tick_flags(); }

 private:
  struct IconDestroyer {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
  };
  struct FontDeleter {
    void operator()(HFONT font) const noexcept { DeleteObject(font); }
  };
  using Icon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;
  using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);

  void OnInitDialog();
  // The engine's window menu, after the system's own entries.
  void AddMenuEntries();
  void UpdateMenuEntries();
  void SetDisplayFont(int dots_per_inch);
  void OnDpiChanged(int dots_per_inch, const RECT& suggested);
  void OnTimer();
  void OnSettingsClicked();
  void OnStopSoundClicked();
  bool OnSysCommand(WPARAM command);
  void OnPaint();
  void OnEndSession();
  void OnDestroy();

  void ShowTime(const std::u16string& text) override;
  void ShowError(const std::u16string& message) override;
  void AlarmStarted() override;
  void AlarmStopped() override;
  void ShowMissedAlarm(const std::u16string& message) override;
  void ShowCannotWake(const std::u16string& message) override;
  void ShowAlarmNotHeld(const std::u16string& message) override;
  void ShowWarning(const std::u16string& message) override;
  void ShowFailureAtSessionEnd(const std::u16string& message) override;
  void SnoozeChanged(const std::optional<LocalTimeFields>& until) override;
  void ShowAbout() override;
  void ShowAlarmOptions() override;
  void NextRingChanged(const std::u16string& description) override;
  void ShowUnanswered(const std::u16string& message) override;
  void MenuChanged() override;
  void BringToFront();
  void ComeForward();
  // While the alarm rings the focus is on "Stop sound", so that Enter or Space silences it; it
  // goes back where it was when the ring ends.
  void FocusStopSound();
  void FocusBackAfterRing();
  void OnActivated();

  AlarmClock clock_;
  Icon big_icon_;
  Icon small_icon_;
  Font display_font_;
  std::u16string time_text_;
  HWND window_ = nullptr;
  // From the session's end on, nothing may wait for the user.
  bool session_ending_ = false;
  DisplayTips tips_;
  // Where the focus was when the alarm began to ring, to go back to when it ends.
  HWND focus_before_ring_ = nullptr;
  // The focus goes to "Stop sound" once the box or dialog over the window has closed.
  bool focus_stop_when_enabled_ = false;
  // The ring ended while the window was in the background: the focus goes back when it returns.
  HWND focus_back_on_activation_ = nullptr;
};

}  // namespace tockwell
