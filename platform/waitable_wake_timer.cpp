#include "waitable_wake_timer.h"

#include <utility>

#include "system_error_text.h"
#include "text_format.h"
#include "translation.h"

namespace tockwell {
namespace {

// Seconds from 1601-01-01 to 1970-01-01, in the FILETIME calendar.
constexpr long long kEpochOffsetSeconds = 11644473600LL;
constexpr long long kStepsPerSecond = 10000000LL;

WakeTimer::Report Refused(std::u16string reason) {
  return {.outcome = WakeTimer::Outcome::kRefused, .reason = std::move(reason)};
}

}  // namespace

WaitableWakeTimer::WaitableWakeTimer(WaitableTimerCalls calls) : calls_(std::move(calls)) {}

WaitableWakeTimer::~WaitableWakeTimer() {
  Cancel();
}

LARGE_INTEGER WaitableWakeTimer::DueTime(TimePoint instant) {
  LARGE_INTEGER due{};
  // A positive due time is absolute and in UTC, so a change of zone or of daylight saving
  // leaves it on the instant.
  due.QuadPart = (instant + kEpochOffsetSeconds) * kStepsPerSecond;
  return due;
}

void WaitableWakeTimer::Arm(TimePoint wake_at) {
  report_.reset();
  if (!timer_) {
    timer_.reset(calls_.create());
    if (!timer_) {
      const std::u16string words = SystemErrorText(::GetLastError());
      report_ = Refused(FormatText(Tr(u"no wake-up timer could be made: %s"), {words}));
      return;
    }
  }
  ::SetLastError(ERROR_SUCCESS);
  const BOOL set = calls_.set(timer_.get(), DueTime(wake_at), TRUE);
  const DWORD error = ::GetLastError();
  if (!set) {
    report_ = Refused(
        FormatText(Tr(u"the wake-up timer could not be set: %s"), {SystemErrorText(error)}));
  } else if (error == ERROR_NOT_SUPPORTED || error == kResumeIgnored) {
    // Set, but it will not bring the computer out of sleep: Windows documents the first answer,
    // the second is the system's own status for it (Wine gives it).
    report_ = Refused(Tr(u"this computer does not let a timer wake it"));
  } else {
    report_ = Report{.outcome = Outcome::kArmed, .reason = {}};
  }
}

void WaitableWakeTimer::Cancel() {
  report_.reset();
  if (timer_) {
    calls_.cancel(timer_.get());
  }
}

std::optional<WakeTimer::Report> WaitableWakeTimer::TakeReport() {
  std::optional<Report> report;
  report.swap(report_);
  return report;
}

}  // namespace tockwell
