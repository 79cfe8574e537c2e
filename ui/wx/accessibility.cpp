#include "ui/wx/accessibility.h"

#include <gtk/gtk.h>

#include <wx/dialog.h>
#include <wx/stattext.h>

namespace tockwell {
namespace {

AtkObject* AccessibleOf(wxWindow* window) {
  GtkWidget* widget = window != nullptr ? window->GetHandle() : nullptr;
  return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

// A compound control (the time picker: a text field and its spin buttons) is reached by its
// parts; each part that takes the focus carries the name, since the focused part is read. So
// does the widget inside a control that takes its input (a slider's scale in its box).
template <typename Apply>
void ForWindowAndParts(wxWindow* window, Apply apply) {
  apply(window->GetHandle());
  if (GtkWidget* input = window->GetConnectWidget(); input != window->GetHandle()) {
    apply(input);
  }
  for (wxWindow* part : window->GetChildren()) {
    apply(part->GetHandle());
  }
}

}  // namespace

void SetAccessibleName(wxWindow* window, const char* name) {
  ForWindowAndParts(window, [name](GtkWidget* part) {
    if (part != nullptr) {
      atk_object_set_name(gtk_widget_get_accessible(part), name);
    }
  });
}

void MarkAsAlert(wxDialog* box) {
  // The box makes its window and its controls only as it shows.
  box->Bind(wxEVT_INIT_DIALOG, [box](wxInitDialogEvent& event) {
    event.Skip();
    if (AtkObject* accessible = AccessibleOf(box)) {
      atk_object_set_role(accessible, ATK_ROLE_ALERT);
    }
    // wxGTK makes a text the label of the next control that takes the focus, here the box's
    // button. With the texts last, nothing follows them; the order is only that of the focus,
    // not of the layout.
    const wxWindowList children = box->GetChildren();
    wxWindow* last = children.empty() ? nullptr : children.back();
    for (wxWindow* child : children) {
      if (dynamic_cast<wxStaticText*>(child) != nullptr && child != last) {
        child->MoveAfterInTabOrder(last);
        last = child;
      }
    }
  });
}

}  // namespace tockwell
