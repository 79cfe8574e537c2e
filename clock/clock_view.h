#pragma once

#include <optional>
#include <string>

#include "core/local_time.h"

namespace tockwell {

// The window that shows the clock, as the clock engine sees it. Each front end implements it.
class ClockView {
 public:
  // The display shows the text when this returns.
  virtual void ShowTime(const std::u16string& text) = 0;
  // An error box with the application's name as caption; returns when the user has closed it.
  // Further ticks may run meanwhile.
  virtual void ShowError(const std::u16string& message) = 0;
  // The alarm sound began to loop, and later ended (stopped by the user, or by closing).
  virtual void AlarmStarted() = 0;
  virtual void AlarmStopped() = 0;
  // Brings the window to the front with a message the user must see on return, such as an
  // alarm that came and went while the clock could not ring it.
  virtual void ShowMissedAlarm(const std::u16string& message) = 0;
  // The alarm was snoozed until the given local time (its sound has stopped already); nothing:
  // the snooze is over, because it rang or was cancelled.
  virtual void SnoozeChanged(const std::optional<LocalTimeFields>& until) = 0;
  // The system will not wake the computer for the alarm: the user has just switched it on, or
  // the system's answer has just turned to a refusal.
  virtual void ShowCannotWake(const std::u16string& message) = 0;
  // The clock is closing with the alarm on, and the system will not start it for the alarm: told
  // once, at that close, by something that holds up nothing (never a box during a log-out).
  virtual void ShowAlarmNotHeld(const std::u16string& message) = 0;
  // A box with the warning icon, for settings that are kept but will not do what the user may
  // think; returns when the user has closed it. Further ticks may run meanwhile.
  virtual void ShowWarning(const std::u16string& message) = 0;
  // Something failed while the session ends (a log-out, a shutdown, a termination signal), which
  // the user must still learn: told by what holds up nothing, never a box.
  virtual void ShowFailureAtSessionEnd(const std::u16string& message) = 0;
  // The about box, from the window menu; returns when the user has closed it.
  virtual void ShowAbout() = 0;
  // The modal "Alarm options" dialog, from the window menu: it shows the clock's options() and
  // hands its values to AcceptOptions on OK; returns when it closes. Further ticks may run
  // meanwhile.
  virtual void ShowAlarmOptions() = 0;
  // The time display's tooltip: the next ring ("Next alarm: Mon 06:30", "Snoozed until 07:40"),
  // or why none is due. Told once at the start, and whenever it changes.
  virtual void NextRingChanged(const std::u16string& description) = 0;
  // The ring stopped by itself after its "Ring for" minutes, with nobody there to answer it: told
  // by what the user finds on return, never a box waiting over an empty room.
  virtual void ShowUnanswered(const std::u16string& message) = 0;
  // An entry of the window menu changed its state or its text (the snooze became possible or
  // not, its length changed, the skip entry names another ring): a menu drawn ahead of its
  // opening draws it again.
  virtual void MenuChanged() = 0;

 protected:
  ~ClockView() = default;
};

}  // namespace tockwell
