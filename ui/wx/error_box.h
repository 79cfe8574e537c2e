#pragma once

#include <wx/string.h>

class wxWindow;

namespace tockwell {

// The executable's base name; every message box of the program carries it as its caption.
inline constexpr const char* kApplicationName = "MFCTockwell";

// A modal OK box with the error icon.
void ShowErrorBox(const wxString& text, wxWindow* parent = nullptr);
// The same with the warning icon, for what is kept but will not work as the user may think.
void ShowWarningBox(const wxString& text, wxWindow* parent = nullptr);

// Reports the exception being handled in an error box and returns, so the caller can carry on.
// Must be called from inside a catch block or from wxApp::OnExceptionInMainLoop.
void ReportCurrentException();

}  // namespace tockwell
