#include "ui/win32/dialog_texts.h"

#include <string>

#include "core/text_format.h"
#include "res/version_texts.h"
#include "ui/win32/template_texts.h"
#include "ui/win32/wide_text.h"

namespace tockwell {
namespace {

// "%s" in a template's text is the version number.
std::u16string Filled(std::u16string_view text) {
  return FormatText(text, {std::string(TOCKWELL_VERSION)});
}

// A control without a number of its own (-1) is known by the English text it shows.
HWND UnnumberedShowing(HWND dialog, const std::wstring& english) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) == -1 && ControlText(child) == english) {
      return child;
    }
  }
  return nullptr;
}

}  // namespace

std::wstring ControlText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void ShowTemplateTexts(HWND dialog, int template_id) {
  for (const TemplateText& text : kTemplateTexts) {
    if (text.dialog != template_id) {
      continue;
    }
    HWND shown = text.control == 0    ? dialog
                 : text.control == -1 ? UnnumberedShowing(dialog, ToWide(Filled(text.english)))
                                      : GetDlgItem(dialog, text.control);
    if (shown != nullptr) {
      SetWindowTextW(shown, ToWide(Filled(Tr(text.english))).c_str());
    }
  }
}

}  // namespace tockwell
