#pragma once

#include <wx/dialog.h>

namespace tockwell {

// The product name, its version and the rights notice, with the application icon.
class CAboutDlg final : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* owner);
};

}  // namespace tockwell
