#include "app/linux/modal_dialog_stack.h"

#include <algorithm>

#include <wx/dialog.h>

namespace tockwell {

int ModalDialogStack::Enter(wxDialog* dialog) {
  open_.push_back(dialog);
  return wxID_NONE;
}

// Another hook may have answered the dialog without showing it, so Exit can come without Enter.
void ModalDialogStack::Exit(wxDialog* dialog) {
  const auto found = std::find(open_.rbegin(), open_.rend(), dialog);
  if (found == open_.rend()) {
    return;
  }
  open_.erase(std::next(found).base());
  if (on_closed_) {
    on_closed_();
  }
}

void CancelModalDialog(wxDialog* dialog) {
  if (dialog->IsModal()) {
    dialog->EndModal(wxID_CANCEL);
  }
}

}  // namespace tockwell
