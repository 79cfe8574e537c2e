#include <windows.h>

#include <cstdio>
#include <cwchar>

// post_message CAPTION MESSAGE [WPARAM [LPARAM]]: waits up to 20 seconds for a top-level window
// with the caption and posts it the message (numbers in C notation, 0x10 or 16). Exits 0 when
// posted, 1 when no such window came, 2 on a wrong command line. WM_NULL (0) only waits.
int wmain(int argc, wchar_t** argv) {
  if (argc < 3 || argc > 5) {
    std::fwprintf(stderr, L"usage: post_message CAPTION MESSAGE [WPARAM [LPARAM]]\n");
    return 2;
  }
  const UINT message = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
  const WPARAM wparam = argc > 3 ? static_cast<WPARAM>(std::wcstoull(argv[3], nullptr, 0)) : 0;
  const LPARAM lparam = argc > 4 ? static_cast<LPARAM>(std::wcstoll(argv[4], nullptr, 0)) : 0;
  for (int attempt = 0; attempt < 400; ++attempt) {
    HWND window = FindWindowW(nullptr, argv[1]);
    if (window != nullptr && IsWindowVisible(window)) {
      return message == WM_NULL || PostMessageW(window, message, wparam, lparam) ? 0 : 1;
    }
    Sleep(50);
  }
  std::fwprintf(stderr, L"post_message: no window \"%ls\"\n", argv[1]);
  return 1;
}
