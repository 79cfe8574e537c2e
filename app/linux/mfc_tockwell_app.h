#pragma once

#include <optional>

#include <wx/app.h>

#include "app/linux/modal_dialog_stack.h"
#include "app/linux/single_instance_dbus.h"
#include "core/program_arguments.h"

class wxCloseEvent;

namespace tockwell {

class CMFCTockwellDlg;

// Runs the clock window modally; the program ends when it closes. Of the command line, read
// before the toolkit starts, it takes only what the system's start for a ring says.
class CMFCTockwellApp final : public wxApp {
 public:
  explicit CMFCTockwellApp(ProgramArguments arguments = {});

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
  // Its started_for_alarm: started by the system for a ring, which a clock that already runs
  // rings, silently.
  ProgramArguments arguments_;
};

}  // namespace tockwell
