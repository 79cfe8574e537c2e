#include "ui/win32/dots_per_inch.h"

namespace tockwell {
namespace {

// Looked up at run time, so that the program still loads on Windows 7 and 8.
template <typename Function>
Function User32Function(const char* name) {
  return reinterpret_cast<Function>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

int DotsPerInchOf(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (get_dpi_for_window != nullptr) {
    if (const UINT dots_per_inch = get_dpi_for_window(window); dots_per_inch != 0) {
      return static_cast<int>(dots_per_inch);
    }
  }
  HDC screen = GetDC(nullptr);
  const int dots_per_inch = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) {
    ReleaseDC(nullptr, screen);
  }
  return dots_per_inch;
}

int SystemMetricAt(int metric, int dots_per_inch) {
  using GetSystemMetricsForDpiFunction = int(WINAPI*)(int, UINT);
  static const auto for_dpi =
      User32Function<GetSystemMetricsForDpiFunction>("GetSystemMetricsForDpi");
  return for_dpi != nullptr ? for_dpi(metric, static_cast<UINT>(dots_per_inch))
                            : GetSystemMetrics(metric);
}

}  // namespace tockwell
