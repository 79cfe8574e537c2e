#pragma once

#include <gtk/gtk.h>

#include <wx/stattext.h>

namespace tockwell {

// The label of one field, tied to it: its access key moves the focus there, and a screen reader
// reads the field by it. Tied by hand, since the toolkit ties a text to the next control whose
// outer widget takes the focus, which a choice's and a slider's are not: the widget that does is
// the one inside that the toolkit reads input from.
class FieldLabel final : public wxStaticText {
 public:
  FieldLabel(wxWindow* parent, int id, const wxString& label) : wxStaticText(parent, id, label) {}

  void Label(wxWindow* field) {
    gtk_label_set_mnemonic_widget(GTK_LABEL(m_widget), field->GetConnectWidget());
  }

 protected:
  bool GTKWidgetNeedsMnemonic() const override { return false; }
};

}  // namespace tockwell
