#pragma once

#include <optional>

#include <wx/app.h>

#include <optional>

#include "core/system_start.h"

#include "app/linux/modal_dialog_stack.h"
#include "app/linux/single_instance_dbus.h"

class wxCloseEvent;

namespace tockwell {

class CMFCTockwellDlg;

// Runs the clock window modally; the program ends when it closes. The command line is ignored but
// for the argument of the service manager's start for the alarm.
class CMFCTockwellApp final : public wxApp {
 public:
  CMFCTockwellApp();

  bool OnInit() override;
  int OnRun() override;
  // Reports an error that left an event handler and lets the window carry on.
  bool OnExceptionInMainLoop() override;
  // The toolkit's answer, without its table of every language for the C locale.
  wxLayoutDirection GetLayoutDirection() const override;

  // Closes whatever modal window is open over the clock, then the clock as "E&xit" does.
  void RequestTermination();

 private:
  // Asks the session bus for the clock's name: one clock per session.
  void ClaimSingleInstance();
  void ContinueTermination();
  void OnEndSession(wxCloseEvent& event);

  ModalDialogStack dialogs_;
  LaunchToken launch_token_;
  std::optional<SingleInstance> instance_;
  CMFCTockwellDlg* main_window_ = nullptr;
  wxDialog* cancelling_ = nullptr;
  bool terminating_ = false;
  // Started by the system for the alarm: a clock that already runs rings it, silently.
  bool started_for_alarm_ = false;
  std::optional<SystemStart> started_for_;
};

}  // namespace tockwell
