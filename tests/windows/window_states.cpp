#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

const wchar_t* caption = nullptr;

BOOL CALLBACK PrintState(HWND window, LPARAM) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  if (IsWindowVisible(window) && std::wcscmp(text, caption) == 0) {
    RECT frame{};
    GetWindowRect(window, &frame);
    std::printf("%s %ldx%ld\n", IsIconic(window) ? "minimised" : "shown", frame.right - frame.left,
                frame.bottom - frame.top);
  }
  return TRUE;
}

}  // namespace

// window_states CAPTION: one line for each visible top-level window with the caption, "minimised"
// or "shown" and its size in pixels ("shown 282x130"). Exits 2 on a wrong command line.
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: window_states CAPTION\n");
    return 2;
  }
  caption = argv[1];
  EnumWindows(PrintState, 0);
  return 0;
}
