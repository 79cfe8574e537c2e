#pragma once

class wxMenu;

namespace tockwell {

// Closes a context menu that is open, as Esc would, so that the call that opened it returns.
void DismissPopupMenu(wxMenu& menu);

}  // namespace tockwell
