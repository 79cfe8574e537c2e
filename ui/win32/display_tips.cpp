#include "ui/win32/display_tips.h"

#include <commctrl.h>

namespace tockwell {
namespace {

constexpr UINT_PTR kToolId = 1;

HWND NewTips(HWND owner, DWORD style) {
  return CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                         WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | style, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

void DisplayTips::Attach(HWND window, int display_id) {
  window_ = window;
  display_id_ = display_id;
  // The display is a static that lets the pointer through to the window (it has no SS_NOTIFY,
  // and its template stays as it is), so the tool is the display's rectangle of the window.
  tip_.reset(NewTips(window_, 0));
  if (tip_) {
    TOOLINFOW tool = Tool();
    tool.uFlags = TTF_SUBCLASS;
    tool.rect = DisplayRectangle();
    SendMessageW(tip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Off until there is something to say.
    SendMessageW(tip_.get(), TTM_ACTIVATE, FALSE, 0);
  }
  note_.reset(NewTips(window_, TTS_BALLOON | TTS_CLOSE));
  if (note_) {
    TOOLINFOW tool = Tool();
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    SendMessageW(note_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void DisplayTips::Detach() {
  note_.reset();
  tip_.reset();
  window_ = nullptr;
}

TOOLINFOW DisplayTips::Tool() const {
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window_;
  tool.uId = kToolId;
  return tool;
}

RECT DisplayTips::DisplayRectangle() const {
  RECT rectangle{};
  if (HWND display = GetDlgItem(window_, display_id_)) {
    GetWindowRect(display, &rectangle);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rectangle), 2);
  }
  return rectangle;
}

void DisplayTips::SetTip(const std::wstring& text) {
  if (!tip_) {
    return;
  }
  tip_text_ = text;
  TOOLINFOW tool = Tool();
  tool.lpszText = tip_text_.data();
  SendMessageW(tip_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tip_.get(), TTM_ACTIVATE, tip_text_.empty() ? FALSE : TRUE, 0);
}

void DisplayTips::ShowNote(const std::wstring& title, const std::wstring& text) {
  if (!note_) {
    return;
  }
  note_text_ = text;
  TOOLINFOW tool = Tool();
  tool.lpszText = note_text_.data();
  SendMessageW(note_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(note_.get(), TTM_SETTITLEW, TTI_INFO, reinterpret_cast<LPARAM>(title.c_str()));
  // A sentence long: wrapped as a balloon is, not one line across the screen.
  SendMessageW(note_.get(), TTM_SETMAXTIPWIDTH, 0, 320);
  FollowDisplay();
  SendMessageW(note_.get(), TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void DisplayTips::HideNote() {
  if (!note_ || !NoteShown()) {
    return;
  }
  TOOLINFOW tool = Tool();
  SendMessageW(note_.get(), TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

bool DisplayTips::NoteShown() const {
  return note_ && IsWindowVisible(note_.get());
}

// The balloon's stem points at the middle of the display's lower edge.
void DisplayTips::FollowDisplay() {
  if (tip_) {
    TOOLINFOW tool = Tool();
    tool.rect = DisplayRectangle();
    SendMessageW(tip_.get(), TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  if (note_) {
    RECT display = DisplayRectangle();
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&display), 2);
    SendMessageW(note_.get(), TTM_TRACKPOSITION, 0,
                 MAKELPARAM((display.left + display.right) / 2, display.bottom));
  }
}

}  // namespace tockwell
