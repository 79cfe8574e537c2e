#pragma once

class wxDialog;
class wxWindow;

namespace tockwell {

// What a screen reader is told about a window beyond what the toolkit infers (through ATK,
// which the desktop's accessibility bus reads).
void SetAccessibleName(wxWindow* window, const char* name);
// A message box that a screen reader reads out as soon as it shows: its role is an alert, and
// its message is not taken for the label of its button. Called before the box shows.
void MarkAsAlert(wxDialog* box);

}  // namespace tockwell
