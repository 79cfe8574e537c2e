#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "wake_timer.h"

namespace tockwell {

// The system calls behind the wake timer: the real ones unless a test records them. `set`
// leaves its answer in the thread's last error, as SetWaitableTimer does.
struct WaitableTimerCalls {
  std::function<HANDLE()> create = [] { return ::CreateWaitableTimerW(nullptr, TRUE, nullptr); };
  std::function<BOOL(HANDLE timer, const LARGE_INTEGER& due, BOOL resume)> set =
      [](HANDLE timer, const LARGE_INTEGER& due, BOOL resume) {
        return ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, resume);
      };
  std::function<BOOL(HANDLE timer)> cancel = [](HANDLE timer) {
    return ::CancelWaitableTimer(timer);
  };
};

// A waitable timer of the program's own set with resume, which wakes a sleeping computer when
// the power settings allow wake timers. Nothing waits on it: the clock itself rings. The system
// answers at once, so the report is there right after Arm.
class WaitableWakeTimer final : public WakeTimer {
 public:
  explicit WaitableWakeTimer(WaitableTimerCalls calls = {});
  // Cancels the timer and closes it.
  ~WaitableWakeTimer() override;
  WaitableWakeTimer(const WaitableWakeTimer&) = delete;
  WaitableWakeTimer& operator=(const WaitableWakeTimer&) = delete;

  void Arm(TimePoint wake_at) override;
  void Cancel() override;
  std::optional<Report> TakeReport() override;
  // The timer is the program's handle: it ends with the program.
  bool OutlivesTheClock() const override { return false; }

  // ERROR_TIMER_RESUME_IGNORED, which MinGW's headers lack.
  static constexpr DWORD kResumeIgnored = 722;

  // The absolute due time of an instant: 100-nanosecond steps since 1601-01-01 UTC.
  static LARGE_INTEGER DueTime(TimePoint instant);

 private:
  struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
  };

  WaitableTimerCalls calls_;
  std::unique_ptr<void, HandleCloser> timer_;
  std::optional<Report> report_;
};

}  // namespace tockwell
