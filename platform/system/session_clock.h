#pragma once

#include <windows.h>

namespace tockwell {

// How a later start of the clock finds the session's clock and tells it why it came.

// Held by the session's clock for its whole run; the session's own namespace, so that another
// user's clock on the same machine is a clock of its own.
inline constexpr const wchar_t* kSessionClockMutex = L"Local\\org.quillon.Tockwell";
// Set on the clock window: other programs' dialogs share its window class.
inline constexpr const wchar_t* kClockWindowProperty = L"org.quillon.Tockwell.ClockWindow";

// What the later start asks, in the message's wParam.
enum class SessionClockRequest : WPARAM {
  // The user started the clock again: its window comes forward.
  kComeForward = 0,
  // The system started it for the alarm: the running clock rings it, and nothing shows.
  kStayAsItIs = 1,
};

// The clock window's answer to SessionClockMessage(), so that a hung or foreign window that
// returns 0 is not taken for a running clock.
inline constexpr LRESULT kClockAnswered = 0x546B;

inline UINT SessionClockMessage() {
  static const UINT message = RegisterWindowMessageW(L"org.quillon.Tockwell.ComeForward");
  return message;
}

}  // namespace tockwell
