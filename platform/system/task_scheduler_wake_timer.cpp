#include "platform/system/task_scheduler_wake_timer.h"

#include <utility>

#include "core/text_format.h"
#include "core/translation.h"
#include "platform/system/system_error_text.h"

namespace tockwell {
namespace {

WakeTimer::Report Refused(std::u16string reason) {
  return {.outcome = WakeTimer::Outcome::kRefused, .reason = std::move(reason)};
}

// The system's message table need not have words for this answer of the Task Scheduler's (Wine's
// has none).
std::u16string WordsFor(HRESULT result) {
  if (result == SCHED_E_SERVICE_NOT_RUNNING) {
    return Tr(u"the Task Scheduler service is not running");
  }
  return SystemErrorText(static_cast<DWORD>(result));
}

}  // namespace

TaskSchedulerWakeTimer::TaskSchedulerWakeTimer(AlarmTask task, TaskSchedulerCalls calls)
    : task_(std::move(task)), calls_(std::move(calls)) {}

void TaskSchedulerWakeTimer::Arm(TimePoint start_at, const SystemStart& start_for) {
  registered_ = false;
  const std::optional<std::wstring> definition = task_.Definition(start_at, start_for);
  if (!definition) {
    report_ = Refused(AlarmTask::UnrunnableBecause(task_.program())
                          .value_or(Tr(u"the alarm's instant cannot be written into a task")));
    return;
  }
  const SchedulerAnswer answer = calls_.register_task(task_.name(), *definition);
  if (!answer.reached) {
    report_ = Refused(
        FormatText(Tr(u"the Task Scheduler could not be reached: %s"), {WordsFor(answer.result)}));
    return;
  }
  if (FAILED(answer.result)) {
    report_ = Refused(FormatText(Tr(u"the Task Scheduler refused the alarm's task: %s"),
                                 {WordsFor(answer.result)}));
    return;
  }
  registered_ = true;
  // The task still starts the clock; only the wake is not to be had.
  const DWORD wake = calls_.wake_timer_answer();
  if (wake == ERROR_NOT_SUPPORTED || wake == kResumeIgnored) {
    report_ = Refused(Tr(u"this computer does not let a timer wake it"));
  } else {
    report_ = Report{.outcome = Outcome::kArmed, .reason = {}};
  }
}

void TaskSchedulerWakeTimer::Cancel() {
  report_.reset();
  registered_ = false;
  // None to delete is as good as deleted; any other failure leaves a task that starts a clock
  // whose alarm is off, which then only shows its window.
  calls_.delete_task(task_.name());
}

std::optional<WakeTimer::Report> TaskSchedulerWakeTimer::TakeReport() {
  return std::exchange(report_, std::nullopt);
}

}  // namespace tockwell
