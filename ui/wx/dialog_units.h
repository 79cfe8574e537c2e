#pragma once

#include <wx/window.h>

namespace tockwell {

// Dialog units of the window's own font, so the layout keeps the templates' proportions at
// any font size; controls still grow to their best size where the platform needs more room.
inline wxSize Dlu(const wxWindow* window, int width, int height) {
  return window->ConvertDialogToPixels(wxSize(width, height));
}
inline int DluX(const wxWindow* window, int width) {
  return Dlu(window, width, 0).x;
}
inline int DluY(const wxWindow* window, int height) {
  return Dlu(window, 0, height).y;
}

}  // namespace tockwell
