#pragma once

#include <algorithm>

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

// A control of the template's size, larger where the platform or its text needs more room: a
// translation is often longer than the English, and GTK's buttons are taller than 14 dialog
// units. A height of -1 is the control's own.
inline void KeepTemplateSize(wxWindow* control, wxSize size) {
  const wxSize best = control->GetBestSize();
  control->SetMinSize(wxSize(std::max(size.x, best.x),
                             size.y == wxDefaultCoord ? size.y : std::max(size.y, best.y)));
}

}  // namespace tockwell
