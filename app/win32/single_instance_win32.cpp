#include "app/win32/single_instance_win32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/system/session_clock.h"

namespace tockwell {
namespace {

// Long enough for a clock that is still opening its window on a loaded machine; short enough
// that a hung clock, or a process that holds the mutex with no window, does not keep this start
// waiting. A start that reaches no clock by then runs a clock of its own: better two clocks
// than none on the morning the first one hangs.
constexpr std::chrono::milliseconds kReachTimeout{5000};
constexpr DWORD kPollMilliseconds = 100;

BOOL CALLBACK CollectClockWindow(HWND window, LPARAM found) {
  if (GetPropW(window, kClockWindowProperty) != nullptr) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

std::vector<HWND> ClockWindows() {
  std::vector<HWND> found;
  EnumWindows(CollectClockWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

SingleInstance::SingleInstance() : mutex_(CreateMutexW(nullptr, FALSE, kSessionClockMutex)) {
  if (mutex_ && !TryClaim()) {
    role_ = Role::kSecond;
  }
}

SingleInstance::~SingleInstance() {
  if (mutex_ && role_ == Role::kOnly) {
    ReleaseMutex(mutex_.get());
  }
}

// An abandoned mutex (its clock died without releasing it) is this process's all the same.
bool SingleInstance::TryClaim() {
  const DWORD result = WaitForSingleObject(mutex_.get(), 0);
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool SingleInstance::ReachFirst(SessionClockRequest request) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + kReachTimeout;
  const UINT message = SessionClockMessage();
  for (;;) {
    if (TryClaim()) {
      role_ = Role::kOnly;
      return false;
    }
    for (HWND window : ClockWindows()) {
      if (request == SessionClockRequest::kComeForward) {
        // This start is the user's latest action, so it may hand the foreground on.
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        AllowSetForegroundWindow(process);
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(
              window, message, static_cast<WPARAM>(request), 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
              static_cast<UINT>(std::max<long long>(left.count(), 1)), &answer) != 0 &&
          static_cast<LRESULT>(answer) == kClockAnswered) {
        return true;
      }
    }
    if (steady_clock::now() >= deadline) {
      std::fprintf(stderr,
                   "MFCTockwell: the clock that is already running did not answer within %lld "
                   "ms; this one runs on its own\n",
                   static_cast<long long>(kReachTimeout.count()));
      return false;
    }
    Sleep(kPollMilliseconds);
  }
}

}  // namespace tockwell
