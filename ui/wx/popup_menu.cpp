#include "ui/wx/popup_menu.h"

#include <wx/menu.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace tockwell {

// wxWidgets offers no way to close a popup menu from outside it: on GTK its loop runs until
// the menu is hidden.
void DismissPopupMenu(wxMenu& menu) {
#ifdef __WXGTK__
  if (menu.m_menu != nullptr) {
    gtk_menu_popdown(GTK_MENU(menu.m_menu));
  }
#else
  static_cast<void>(menu);
#endif
}

}  // namespace tockwell
