#pragma once

#include <memory>

#include <wx/font.h>
#include <wx/window.h>

typedef struct _PangoLayout PangoLayout;

namespace tockwell {

// The time in large digits, drawn by the control itself from one text layout kept between
// repaints. A new text repaints the control and nothing else: a label would ask the whole
// window for a new layout every second. To a screen reader it is a label whose name is the text.
class TimeDisplay final : public wxWindow {
 public:
  TimeDisplay(wxWindow* parent, int id, const wxSize& size, const wxFont& font);
  ~TimeDisplay() override;

  // Repaints only when the text differs from the one shown.
  void SetText(const wxString& text);
  const wxString& text() const { return text_; }
  // What the display tells beyond the time, such as when the alarm rings next: its tooltip, and
  // its description for a screen reader. Empty: none.
  void SetDescription(const wxString& description);

  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  struct LayoutRelease {
    void operator()(PangoLayout* layout) const noexcept;
  };

  void OnPaint(wxPaintEvent& event);

  wxFont font_;
  wxString text_;
  std::unique_ptr<PangoLayout, LayoutRelease> layout_;
};

}  // namespace tockwell
