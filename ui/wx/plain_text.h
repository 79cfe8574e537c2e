#pragma once

#include <wx/stattext.h>

namespace tockwell {

// A text that labels no control. wxGTK makes every text the label of the next control that
// takes the focus (for a screen reader, and for its mnemonic), and in a window that owns
// dialogs that can even be one of the dialogs.
class PlainText final : public wxStaticText {
 public:
  using wxStaticText::wxStaticText;

 protected:
  bool GTKWidgetNeedsMnemonic() const override { return false; }
};

}  // namespace tockwell
