#pragma once

#include <windows.h>

namespace tockwell {

// The window's own monitor's DPI where Windows gives it (Windows 10 1607 on), else the system's.
int DotsPerInchOf(HWND window);

// A system metric at that DPI where Windows gives it (Windows 10 1607 on), else the system's.
int SystemMetricAt(int metric, int dots_per_inch);

}  // namespace tockwell
