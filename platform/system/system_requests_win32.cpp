/*
 * Builds the Windows objects behind the system requests. Those that have the system start the
 * clock come back null when the program's path is empty.
 */
#include "platform/system/endpoint_output_control.h"
#include "platform/system/execution_state_hold.h"
#include "platform/system/run_key_login_start.h"
#include "platform/system/system_requests.h"
#include "platform/system/task_scheduler.h"
#include "platform/system/task_scheduler_wake_timer.h"
#include "platform/system/threaded_output_loudness.h"

namespace tockwell {

std::unique_ptr<WakeTimer> OpenSystemWakeTimer() {
  std::wstring program = RunningProgramPath();
  std::wstring user = CurrentUserSid();
  // The alarm's task is made from both the program and the user's security id, so either one
  // missing rules it out.
  if (program.empty() || user.empty()) {
    return nullptr;
  }
  // The timer calls the Task Scheduler from its own thread, so an unreachable service shows in a
  // later report, not as null here.
  return std::make_unique<TaskSchedulerWakeTimer>(AlarmTask(std::move(program), std::move(user)));
}

std::unique_ptr<AwakeHold> OpenSystemAwakeHold() {
  return std::make_unique<ExecutionStateHold>();
}

std::unique_ptr<LoginStart> OpenSystemLoginStart() {
  std::wstring program = RunningProgramPath();
  if (program.empty()) {
    return nullptr;
  }
  return std::make_unique<RunKeyLoginStart>(std::move(program));
}

std::unique_ptr<OutputLoudness> OpenSystemOutputLoudness() {
  return std::make_unique<ThreadedOutputLoudness>([] { return ConnectEndpointOutput(); });
}

}  // namespace tockwell
