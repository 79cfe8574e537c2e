#pragma once

#include <windows.h>

#include "ui/win32/error_box_win32.h"

namespace tockwell {

// The dialog procedure of a dialog object: WM_INITDIALOG's parameter is the object, kept in the
// dialog's DWLP_USER and told its window; every message from then on goes to its handler.
// Nothing may unwind through the system's dialog manager: a failing handler is reported and
// the dialog goes on (for the clock's window, the next tick comes as usual).
template <class Dialog, HWND Dialog::*kWindow,
          INT_PTR (Dialog::*kHandleMessage)(UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lparam);
    reinterpret_cast<Dialog*>(lparam)->*kWindow = window;
  }
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) {
    return FALSE;
  }
  try {
    return (self->*kHandleMessage)(message, wparam, lparam);
  } catch (...) {
    ReportCurrentException(window);
    return TRUE;
  }
}

}  // namespace tockwell
