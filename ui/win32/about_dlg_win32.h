#pragma once

#include <windows.h>

namespace tockwell {

// The about box: the icon, the product name with its version and the rights notice.
class CAboutDlg final {
 public:
  // Runs the box modally over the owner; its result is IDOK or IDCANCEL.
  INT_PTR DoModal(HWND owner);

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
};

}  // namespace tockwell
