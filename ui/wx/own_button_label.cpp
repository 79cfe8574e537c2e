#include "ui/wx/own_button_label.h"

#include <gtk/gtk.h>

#include <wx/button.h>

#include "ui/wx/wx_text.h"

namespace tockwell {

void ShowOwnLabel(wxButton* button) {
  GtkWidget* widget = button->GetHandle();
  if (widget == nullptr || !GTK_IS_BUTTON(widget)) {
    return;
  }
  // GTK 3's stock items are deprecated, but wxGTK still makes them.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (!gtk_button_get_use_stock(GTK_BUTTON(widget))) {
    return;
  }
  gtk_button_set_use_stock(GTK_BUTTON(widget), FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_button_set_use_underline(GTK_BUTTON(widget), TRUE);
  gtk_button_set_label(GTK_BUTTON(widget), MnemonicLabel(FromWx(button->GetLabel())).c_str());
}

}  // namespace tockwell
