#include "platform/system/task_scheduler_wake_timer.h"

#include <objbase.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "core/text_format.h"
#include "core/translation.h"
#include "platform/system/system_error_text.h"

namespace tockwell {

// What the caller and the Task Scheduler's thread share. The thread holds it too, and touches
// nothing else: it has its own copies of the calls and of the task's name, and the words for an
// answer are found by TakeReport, on the caller's thread. So a thread left behind at the close,
// stuck in a service that does not answer, never reaches anything that the timer's end or the
// process's exit destroys; the process's end stops it where it waits.
struct TaskSchedulerWakeTimer::Shared {
  Shared(std::wstring name, TaskSchedulerCalls scheduler_calls)
      : task_name(std::move(name)), calls(std::move(scheduler_calls)) {}

  // A registration of the definition, or without one the task's deletion.
  struct Call {
    std::uint64_t number = 0;
    std::optional<std::wstring> definition;
  };
  struct Answer {
    std::uint64_t number = 0;
    SchedulerAnswer scheduler;
    // Asked only once a registration was taken.
    DWORD wake = ERROR_SUCCESS;
  };

  bool Idle() const { return !waiting && under_way == 0; }
  bool Answered(std::uint64_t number) const { return answer && answer->number == number; }
  // The close waits once, from its first wait on, whichever part of it waits.
  std::chrono::steady_clock::time_point CloseDeadline() {
    if (!close_deadline) {
      close_deadline = std::chrono::steady_clock::now() + kCloseWait;
    }
    return *close_deadline;
  }

  const std::wstring task_name;
  const TaskSchedulerCalls calls;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable answered;
  // The request that waits for the thread; a newer one takes its place.
  std::optional<Call> waiting;
  // The number of the request being made; 0 while none is.
  std::uint64_t under_way = 0;
  // The latest answer; its request's number says to which.
  std::optional<Answer> answer;
  std::optional<std::chrono::steady_clock::time_point> close_deadline;
  bool quit = false;
  std::thread thread;
};

namespace {

using Shared = TaskSchedulerWakeTimer::Shared;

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

bool Registered(const SchedulerAnswer& answer) {
  return answer.reached && SUCCEEDED(answer.result);
}

WakeTimer::Report ReportOf(const Shared::Answer& answer) {
  if (!answer.scheduler.reached) {
    return Refused(FormatText(Tr(u"the Task Scheduler could not be reached: %s"),
                              {WordsFor(answer.scheduler.result)}));
  }
  if (FAILED(answer.scheduler.result)) {
    return Refused(FormatText(Tr(u"the Task Scheduler refused the alarm's task: %s"),
                              {WordsFor(answer.scheduler.result)}));
  }
  // The task still starts the clock; only the wake is not to be had.
  if (answer.wake == ERROR_NOT_SUPPORTED || answer.wake == kResumeIgnored) {
    return Refused(Tr(u"this computer does not let a timer wake it"));
  }
  return WakeTimer::Report{.outcome = WakeTimer::Outcome::kArmed, .reason = {}};
}

// The thread's apartment for its whole life: the multi-threaded one, which wants no message loop
// (this thread has none). Each call's own entry into COM then finds it and leaves it as it is.
class ThreadApartment {
 public:
  ThreadApartment() : entered_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ThreadApartment() {
    if (entered_) {
      ::CoUninitialize();
    }
  }
  ThreadApartment(const ThreadApartment&) = delete;
  ThreadApartment& operator=(const ThreadApartment&) = delete;

 private:
  bool entered_;
};

// Runs on the Task Scheduler's thread: every call to the Task Scheduler is made here, in order.
void Serve(const std::shared_ptr<Shared>& shared) {
  const ThreadApartment apartment;
  std::unique_lock lock(shared->mutex);
  while (true) {
    shared->wake.wait(lock, [&] { return shared->quit || shared->waiting.has_value(); });
    if (shared->quit) {
      break;
    }
    Shared::Call request = std::move(*std::exchange(shared->waiting, std::nullopt));
    shared->under_way = request.number;
    lock.unlock();
    Shared::Answer answer{.number = request.number, .scheduler = {}, .wake = ERROR_SUCCESS};
    if (request.definition) {
      answer.scheduler = shared->calls.register_task(shared->task_name, *request.definition);
      if (Registered(answer.scheduler)) {
        answer.wake = shared->calls.wake_timer_answer();
      }
    } else {
      // None to delete is as good as deleted; any other failure leaves a task that starts a
      // clock whose alarm is off, which then only shows its window.
      answer.scheduler = shared->calls.delete_task(shared->task_name);
    }
    lock.lock();
    shared->under_way = 0;
    shared->answer = std::move(answer);
    shared->answered.notify_all();
  }
}

}  // namespace

TaskSchedulerWakeTimer::TaskSchedulerWakeTimer(AlarmTask task, TaskSchedulerCalls calls)
    : task_(std::move(task)), shared_(std::make_shared<Shared>(task_.name(), std::move(calls))) {
  shared_->thread = std::thread([shared = shared_] { Serve(shared); });
}

TaskSchedulerWakeTimer::~TaskSchedulerWakeTimer() {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  if (!shared.Idle()) {
    shared.answered.wait_until(lock, shared.CloseDeadline(), [&] { return shared.Idle(); });
  }
  // A request that has not started by now never will: the thread takes none after this.
  shared.quit = true;
  shared.waiting.reset();
  shared.wake.notify_all();
  const bool stuck = shared.under_way != 0;
  lock.unlock();
  if (stuck) {
    shared.thread.detach();
  } else {
    shared.thread.join();
  }
}

void TaskSchedulerWakeTimer::Arm(TimePoint start_at, const SystemStart& start_for) {
  // Made here: the definition's words come from the process's translator, which the thread never
  // reads.
  std::optional<std::wstring> definition = task_.Definition(start_at, start_for);
  if (!definition) {
    Replace(Request::kNothing);
    refused_here_ =
        Refused(AlarmTask::UnrunnableBecause(task_.program())
                    .value_or(Tr(u"the alarm's instant cannot be written into a task")));
    return;
  }
  Replace(Request::kRegister, std::move(*definition));
}

void TaskSchedulerWakeTimer::Cancel() {
  Replace(Request::kDelete);
}

void TaskSchedulerWakeTimer::Replace(Request request, std::wstring definition) {
  ++latest_;
  latest_registers_ = request == Request::kRegister;
  reported_ = false;
  refused_here_.reset();
  const std::lock_guard lock(shared_->mutex);
  shared_->waiting.reset();
  if (request == Request::kNothing) {
    return;
  }
  shared_->waiting = Shared::Call{
      .number = latest_,
      .definition = latest_registers_ ? std::optional(std::move(definition)) : std::nullopt};
  shared_->wake.notify_all();
}

std::optional<WakeTimer::Report> TaskSchedulerWakeTimer::TakeReport() {
  if (refused_here_) {
    return std::exchange(refused_here_, std::nullopt);
  }
  if (!latest_registers_ || reported_) {
    return std::nullopt;
  }
  std::optional<Shared::Answer> answer;
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->Answered(latest_)) {
      answer = shared_->answer;
    }
  }
  if (!answer) {
    return std::nullopt;
  }
  reported_ = true;
  return ReportOf(*answer);
}

bool TaskSchedulerWakeTimer::OutlivesTheClock() const {
  if (!latest_registers_) {
    return false;
  }
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  if (!shared.Answered(latest_)) {
    shared.answered.wait_until(lock, shared.CloseDeadline(),
                               [&] { return shared.Answered(latest_); });
  }
  // Unanswered by now, the request may never have reached the service, and the thread ends with
  // the process: the alarm is not to be counted on.
  return shared.Answered(latest_) && Registered(shared.answer->scheduler);
}

}  // namespace tockwell
