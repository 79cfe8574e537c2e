#pragma once

#include <windows.h>

namespace tockwell {

// How a second start of the clock finds the session's clock and asks it to come forward.

// Held by the session's clock for its whole run; the session's own namespace, so that another
// user's clock on the same machine is a clock of its own.
inline constexpr const wchar_t* kSessionClockMutex = L"Local\\org.quillon.Tockwell";
// Set on the clock window: other programs' dialogs share its window class.
inline constexpr const wchar_t* kClockWindowProperty = L"org.quillon.Tockwell.ClockWindow";
// The clock window's answer to ComeForwardMessage(), so that a hung or foreign window that
// returns 0 is not taken for a clock that came forward.
inline constexpr LRESULT kCameForward = 0x546B;

inline UINT ComeForwardMessage() {
  static const UINT message = RegisterWindowMessageW(L"org.quillon.Tockwell.ComeForward");
  return message;
}

}  // namespace tockwell
