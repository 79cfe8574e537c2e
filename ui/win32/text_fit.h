#pragma once

#include <windows.h>

namespace tockwell {

// Widens each button, check box and text of the dialog whose text needs more room than the
// template gives it (a translation is often longer than the English the template was drawn for),
// measured with the dialog's font at the dialog's DPI (a control with a font of its own, the
// clock's display, is the window's to size). The controls to its right on its row
// move by as much, and the dialog grows by what its rightmost control grew, keeping its margin.
// A control that fits keeps its place and size, so the English keeps the template's layout; a
// second call changes nothing.
void FitControlsToTexts(HWND dialog);

}  // namespace tockwell
