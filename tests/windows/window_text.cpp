#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

const wchar_t* caption = nullptr;
bool found = false;

BOOL CALLBACK PrintText(HWND child, LPARAM) {
  wchar_t name[64] = {};
  wchar_t text[2048] = {};
  GetClassNameW(child, name, 64);
  GetWindowTextW(child, text, 2048);
  if (_wcsicmp(name, L"Static") == 0 && text[0] != L'\0') {
    char utf8[8192] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s\n", utf8);
  }
  return TRUE;
}

BOOL CALLBACK VisitWindow(HWND window, LPARAM) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  if (IsWindowVisible(window) && std::wcscmp(text, caption) == 0) {
    found = true;
    EnumChildWindows(window, PrintText, 0);
  }
  return TRUE;
}

}  // namespace

// window_text CAPTION: the texts of the static controls (a message box's message among them) of
// each visible top-level window with the caption, one a line, in UTF-8. Exits 1 when there is no
// such window, 2 on a wrong command line.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: window_text CAPTION\n");
    return 2;
  }
  caption = argv[1];
  EnumWindows(VisitWindow, 0);
  return found ? 0 : 1;
}
