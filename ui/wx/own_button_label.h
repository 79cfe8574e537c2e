#pragma once

class wxButton;

namespace tockwell {

// wxGTK shows a button of a stock id (wxID_OK, wxID_CANCEL) whose label is the English stock
// label as GTK's stock item, in GTK's words for the user's locale: the clock's Czech "OK" would
// read "Budiž", its French "OK" "Valider", and an English clock's "Cancel" the user's language.
// Shows the button's own label instead, as wxGTK shows any other.
void ShowOwnLabel(wxButton* button);

}  // namespace tockwell
