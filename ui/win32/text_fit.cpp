#include "ui/win32/text_fit.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "ui/win32/dialog_texts.h"
#include "ui/win32/dots_per_inch.h"

namespace tockwell {
namespace {

// A control's device context with the control's font in it, given back whole.
class ControlContext {
 public:
  explicit ControlContext(HWND control) : control_(control), context_(GetDC(control)) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    if (context_ != nullptr && font != nullptr) {
      previous_font_ = SelectObject(context_, font);
    }
  }
  ~ControlContext() {
    if (context_ != nullptr) {
      if (previous_font_ != nullptr) {
        SelectObject(context_, previous_font_);
      }
      ReleaseDC(control_, context_);
    }
  }
  ControlContext(const ControlContext&) = delete;
  ControlContext& operator=(const ControlContext&) = delete;

  HDC get() const { return context_; }

 private:
  HWND control_;
  HDC context_;
  HGDIOBJ previous_font_ = nullptr;
};

enum class TextKind { kNone, kPushButton, kCheckBox, kText };

std::wstring ClassOf(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return name;
}

TextKind KindOf(HWND control) {
  const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  const std::wstring window_class = ClassOf(control);
  if (_wcsicmp(window_class.c_str(), L"Button") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON:
        return TextKind::kPushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return TextKind::kCheckBox;
      default:
        return TextKind::kNone;
    }
  }
  if (_wcsicmp(window_class.c_str(), L"Static") == 0) {
    switch (style & SS_TYPEMASK) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
      case SS_SIMPLE:
      case SS_LEFTNOWORDWRAP:
        return TextKind::kText;
      default:
        return TextKind::kNone;
    }
  }
  return TextKind::kNone;
}

// The text as drawn: "&x" shows "x" underlined, "&&" one "&".
std::wstring DrawnText(std::wstring_view text, bool prefixes) {
  std::wstring drawn;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (prefixes && text[at] == L'&' && at + 1 < text.size()) {
      ++at;
    }
    drawn.push_back(text[at]);
  }
  return drawn;
}

// What the control needs across for its text, in pixels; 0 for one that shows none.
int WidthForText(HWND control, int dots_per_inch) {
  const TextKind kind = KindOf(control);
  if (kind == TextKind::kNone) {
    return 0;
  }
  const std::wstring text = ControlText(control);
  const bool prefixes =
      kind != TextKind::kText || (GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) == 0;
  const std::wstring drawn = DrawnText(text, prefixes);
  if (drawn.empty()) {
    return 0;
  }
  const ControlContext context(control);
  SIZE extent{};
  TEXTMETRICW metrics{};
  if (context.get() == nullptr ||
      !GetTextExtentPoint32W(context.get(), drawn.c_str(), static_cast<int>(drawn.size()),
                             &extent) ||
      !GetTextMetricsW(context.get(), &metrics)) {
    return 0;
  }
  // A push button draws its text inside its edge and focus rectangle, a check box after its box
  // and a gap, with the focus rectangle around the text: an average character's width is room
  // for either, at any DPI, with the font's own scale.
  switch (kind) {
    case TextKind::kPushButton:
      return extent.cx + 2 * metrics.tmAveCharWidth;
    case TextKind::kCheckBox:
      return SystemMetricAt(SM_CXMENUCHECK, dots_per_inch) + metrics.tmAveCharWidth + extent.cx + 2;
    default:
      return extent.cx;
  }
}

struct Placed {
  HWND control;
  RECT rectangle;  // in the dialog's client coordinates
};

bool OnOneRow(const RECT& a, const RECT& b) {
  return a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void FitControlsToTexts(HWND dialog) {
  std::vector<Placed> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    Placed placed{child, {}};
    GetWindowRect(child, &placed.rectangle);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&placed.rectangle), 2);
    children.push_back(placed);
  }
  if (children.empty()) {
    return;
  }
  const auto rightmost = [&children] {
    return std::max_element(children.begin(), children.end(),
                            [](const Placed& a, const Placed& b) {
                              return a.rectangle.right < b.rectangle.right;
                            })
        ->rectangle.right;
  };
  const LONG right_before = rightmost();
  // Left to right, so that a control moved by one to its left is measured where it now stands.
  std::stable_sort(children.begin(), children.end(), [](const Placed& a, const Placed& b) {
    return a.rectangle.left < b.rectangle.left;
  });
  const int dots_per_inch = DotsPerInchOf(dialog);
  const LRESULT dialog_font = SendMessageW(dialog, WM_GETFONT, 0, 0);
  std::vector<bool> changed(children.size(), false);
  for (std::size_t at = 0; at < children.size(); ++at) {
    RECT& rectangle = children[at].rectangle;
    // A control with a font of its own (the clock's display) is the window's to size.
    if (SendMessageW(children[at].control, WM_GETFONT, 0, 0) != dialog_font) {
      continue;
    }
    const LONG growth =
        WidthForText(children[at].control, dots_per_inch) - (rectangle.right - rectangle.left);
    if (growth <= 0) {
      continue;
    }
    for (std::size_t other = 0; other < children.size(); ++other) {
      RECT& moved = children[other].rectangle;
      if (other != at && moved.left > rectangle.left && OnOneRow(moved, rectangle)) {
        OffsetRect(&moved, growth, 0);
        changed[other] = true;
      }
    }
    rectangle.right += growth;
    changed[at] = true;
  }
  for (std::size_t at = 0; at < children.size(); ++at) {
    if (changed[at]) {
      const RECT& r = children[at].rectangle;
      SetWindowPos(children[at].control, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (const LONG growth = rightmost() - right_before; growth > 0) {
    RECT window{};
    GetWindowRect(dialog, &window);
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + growth,
                 window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace tockwell
