#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tockwell {

// How the Task Scheduler answered.
struct SchedulerAnswer {
  HRESULT result = S_OK;
  // False when the Task Scheduler itself could not be reached (COM, or its service).
  bool reached = true;
};

// The user's Task Scheduler, reached afresh for each call: a service restarted since the last
// one is found again. Each call enters the calling thread's COM apartment and leaves it as it was.
//
// Every call is a synchronous RPC to the local Task Scheduler service, made by taskschd.dll over
// its own binding rather than by COM's marshalling, so a thread that makes one dispatches no
// window message while it waits. Nothing in the interface takes a time limit: a service that runs
// answers within milliseconds and one that does not run fails the connection at once, but one
// that is starting takes seconds, and a hung one never answers. The clock therefore makes them
// from a thread of their own (TaskSchedulerWakeTimer), never from its window's.
SchedulerAnswer RegisterTask(const std::wstring& name, const std::wstring& xml);
// Deletes the task from the root folder; an answer of ERROR_FILE_NOT_FOUND when there is none.
SchedulerAnswer DeleteTask(const std::wstring& name);

// What the system answers a wake timer set with resume: ERROR_SUCCESS when it may wake the
// computer, or why not (ERROR_NOT_SUPPORTED, or 722, ERROR_TIMER_RESUME_IGNORED, which MinGW's
// headers lack). A task's WakeToRun relies on the same wake timers, and the Task Scheduler never
// says whether the computer can be woken; the timer asked here is cancelled at once.
DWORD WakeTimerAnswer();
inline constexpr DWORD kResumeIgnored = 722;

// The calls behind the alarm's task: the real ones unless a test records them.
struct TaskSchedulerCalls {
  std::function<SchedulerAnswer(const std::wstring& name, const std::wstring& xml)> register_task =
      RegisterTask;
  std::function<SchedulerAnswer(const std::wstring& name)> delete_task = DeleteTask;
  std::function<DWORD()> wake_timer_answer = WakeTimerAnswer;
};

// The security id of the user this process runs as, as text ("S-1-5-21-..."); empty when the
// system does not say.
std::wstring CurrentUserSid();

}  // namespace tockwell
