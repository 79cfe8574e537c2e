#include "ui/wx/error_box.h"

#include <exception>
#include <new>

#include <wx/button.h>
#include <wx/msgdlg.h>
// The generic box needs the declarations of the native one first.
#include <wx/generic/msgdlgg.h>

#include "core/tockwell_error.h"
#include "core/translation.h"
#include "ui/wx/accessibility.h"
#include "ui/wx/own_button_label.h"
#include "ui/wx/wx_text.h"

namespace tockwell {
namespace {

// The generic box does not wrap its text, and a service's error can run long: a space becomes a
// line break where a line would pass the length. Nothing else of the text changes.
wxString WrappedForReading(wxString text) {
  constexpr std::size_t kLineLength = 72;
  std::size_t line_start = 0;
  std::size_t last_space = wxString::npos;
  for (std::size_t i = 0; i < text.length(); ++i) {
    if (text[i] == '\n') {
      line_start = i + 1;
      last_space = wxString::npos;
    } else if (text[i] == ' ') {
      last_space = i;
    }
    if (i - line_start >= kLineLength && last_space != wxString::npos && last_space > line_start) {
      text[last_space] = '\n';
      line_start = last_space + 1;
      last_space = wxString::npos;
    }
  }
  return text;
}

// The generic box runs a wxWidgets modal loop, unlike GTK's own (gtk_dialog_run), so a
// termination request can close it like any other dialog.
void ShowBox(const wxString& text, long icon, wxWindow* parent) {
  wxGenericMessageDialog box(parent, WrappedForReading(text), kApplicationName, wxOK | icon);
  box.SetOKLabel(ToWx(Tr(u"&OK")));
  // The box makes its button only as it shows.
  box.Bind(wxEVT_INIT_DIALOG, [&box](wxInitDialogEvent& event) {
    event.Skip();
    if (auto* ok = dynamic_cast<wxButton*>(box.FindWindow(wxID_OK))) {
      ShowOwnLabel(ok);
    }
  });
  MarkAsAlert(&box);
  box.ShowModal();
}

}  // namespace

void ShowErrorBox(const wxString& text, wxWindow* parent) {
  ShowBox(text, wxICON_ERROR, parent);
}

void ShowWarningBox(const wxString& text, wxWindow* parent) {
  ShowBox(text, wxICON_WARNING, parent);
}

void ReportCurrentException() {
  try {
    throw;
  } catch (const TockwellError& error) {
    if (error.code() == kResultOutOfMemory) {
      ShowBox(ToWx(Tr(u"Out of memory.")), wxICON_EXCLAMATION, nullptr);
    } else {
      const wxString text = wxString::FromUTF8(error.what());
      ShowBox(text.empty() ? ToWx(Tr(u"Internal application error.")) : text, wxICON_ERROR,
              nullptr);
    }
  } catch (const std::bad_alloc&) {
    ShowBox(ToWx(Tr(u"Out of memory.")), wxICON_EXCLAMATION, nullptr);
  } catch (...) {
    ShowBox(ToWx(Tr(u"Internal application error.")), wxICON_ERROR, nullptr);
  }
}

}  // namespace tockwell
