#include "tests/windows/modal_script.h"

#include <gtest/gtest.h>

namespace tockwell::testing {
namespace {

constexpr UINT kBeatMilliseconds = 25;
constexpr int kTriesPerStep = 400;  // ten seconds

ModalScript* active_script = nullptr;

BOOL CALLBACK CollectDialog(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && ClassOf(window) == L"#32770") {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

}  // namespace

ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
  active_script = this;
  timer_ = SetTimer(nullptr, 0, kBeatMilliseconds, Beat);
}

ModalScript::~ModalScript() {
  KillTimer(nullptr, timer_);
  active_script = nullptr;
}

void CALLBACK ModalScript::Beat(HWND, UINT, UINT_PTR, DWORD) {
  if (active_script != nullptr) {
    active_script->RunNext();
  }
}

void ModalScript::RunNext() {
  if (gave_up_) {
    for (HWND dialog : ThreadDialogs()) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return;
  }
  if (running_ || next_ == steps_.size()) {
    return;
  }
  running_ = true;
  const bool done = steps_[next_]();
  running_ = false;
  if (done) {
    ++next_;
    tries_ = 0;
  } else if (++tries_ == kTriesPerStep) {
    ADD_FAILURE() << "step " << next_ + 1 << " of " << steps_.size() << " never came to pass";
    gave_up_ = true;
  }
}

std::vector<HWND> ThreadDialogs() {
  std::vector<HWND> found;
  EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND FindDialog(const std::wstring& caption) {
  for (HWND dialog : ThreadDialogs()) {
    if (TextOf(dialog) == caption) {
      return dialog;
    }
  }
  return nullptr;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::vector<std::wstring> ComboEntries(HWND combo) {
  std::vector<std::wstring> entries;
  const auto count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    const auto index = static_cast<WPARAM>(i);
    const auto length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    std::wstring text(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
    if (length > 0) {
      // The control writes the terminator too, into the string's own.
      SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    }
    entries.push_back(std::move(text));
  }
  return entries;
}

std::vector<ControlFacts> ChildrenOf(HWND dialog) {
  std::vector<ControlFacts> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back({GetDlgCtrlID(child), ClassOf(child), TextOf(child)});
  }
  return children;
}

void PrintTo(const ControlFacts& control, std::ostream* out) {
  const auto narrow = [](const std::wstring& text) {
    std::string ascii;
    for (wchar_t unit : text) {
      ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return ascii;
  };
  *out << "{" << control.id << ", " << narrow(control.window_class) << ", \""
       << narrow(control.text) << "\"}";
}

void PostClick(HWND dialog, int control) {
  PostMessageW(GetDlgItem(dialog, control), BM_CLICK, 0, 0);
}

}  // namespace tockwell::testing
