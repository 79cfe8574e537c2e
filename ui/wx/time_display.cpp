#include "ui/wx/time_display.h"

#include <gtk/gtk.h>

#include <wx/dcclient.h>
#include <wx/fontutil.h>

namespace tockwell {

void TimeDisplay::LayoutRelease::operator()(PangoLayout* layout) const noexcept {
  g_object_unref(layout);
}

TimeDisplay::TimeDisplay(wxWindow* parent, int id, const wxSize& size, const wxFont& font)
    : font_(font) {
  // The window behind shows through: nothing is erased, and no drawing context is built for it.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  Create(parent, id, wxDefaultPosition, size, wxBORDER_NONE, "time display");
  SetMinSize(size);
  AtkObject* accessible = gtk_widget_get_accessible(m_wxwindow);
  atk_object_set_role(accessible, ATK_ROLE_LABEL);
  atk_object_set_name(accessible, "");
  Bind(wxEVT_PAINT, &TimeDisplay::OnPaint, this);
}

TimeDisplay::~TimeDisplay() = default;

void TimeDisplay::SetText(const wxString& text) {
  if (text == text_) {
    return;
  }
  text_ = text;
  const wxScopedCharBuffer utf8 = text_.utf8_str();
  if (layout_) {
    pango_layout_set_text(layout_.get(), utf8.data(), -1);
  }
  atk_object_set_name(gtk_widget_get_accessible(m_wxwindow), utf8.data());
  Refresh();
}

void TimeDisplay::SetDescription(const wxString& description) {
  if (description.empty()) {
    UnsetToolTip();
  } else {
    SetToolTip(description);
  }
  atk_object_set_description(gtk_widget_get_accessible(m_wxwindow), description.utf8_str().data());
}

void TimeDisplay::OnPaint(wxPaintEvent&) {
  cairo_t* cairo = GTKPaintContext();
  if (cairo == nullptr) {
    wxPaintDC fallback(this);
    return;
  }
  if (!layout_) {
    // The widget's own Pango context: the screen's resolution and font options, as a label's.
    layout_.reset(gtk_widget_create_pango_layout(m_wxwindow, text_.utf8_str().data()));
    pango_layout_set_font_description(layout_.get(), font_.GetNativeFontInfo()->description);
  }
  int text_width = 0;
  pango_layout_get_pixel_size(layout_.get(), &text_width, nullptr);
  // Centred across and at the top, as a static text control places it, in the theme's text
  // colour, as a label draws its text.
  gtk_render_layout(gtk_widget_get_style_context(m_wxwindow), cairo,
                    (GetClientSize().x - text_width) / 2, 0, layout_.get());
}

}  // namespace tockwell
