#pragma once

#include <functional>
#include <vector>

#include <wx/modalhook.h>

namespace tockwell {

// Every modal window that is open, outermost first, so that a termination can close them from
// the innermost outwards, as a user would.
class ModalDialogStack final : public wxModalDialogHook {
 public:
  explicit ModalDialogStack(std::function<void()> on_closed) : on_closed_(std::move(on_closed)) {}

  wxDialog* Innermost() const { return open_.empty() ? nullptr : open_.back(); }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  std::vector<wxDialog*> open_;
  std::function<void()> on_closed_;
};

// Ends a modal run as its Cancel would. Every modal window of the program runs a wxWidgets
// loop (message boxes included, see ui/wx/error_box.h), so this reaches all of them.
void CancelModalDialog(wxDialog* dialog);

}  // namespace tockwell
