#pragma once

#include <optional>
#include <string>

#include "clock/wake_timer.h"
#include "platform/system/alarm_task.h"
#include "platform/system/task_scheduler.h"

namespace tockwell {

// A task of the user's Task Scheduler that starts the clock at the instant, waking the computer
// where the power plan allows wake timers. It belongs to the Task Scheduler: it outlives this
// object, the program, a log-out and a restart, until Cancel deletes it. Registering it again
// replaces it. The Task Scheduler answers at once, so the report is there right after Arm.
class TaskSchedulerWakeTimer final : public WakeTimer {
 public:
  TaskSchedulerWakeTimer(AlarmTask task, TaskSchedulerCalls calls = {});
  // Leaves the task with the Task Scheduler.
  ~TaskSchedulerWakeTimer() override = default;
  TaskSchedulerWakeTimer(const TaskSchedulerWakeTimer&) = delete;
  TaskSchedulerWakeTimer& operator=(const TaskSchedulerWakeTimer&) = delete;

  void Arm(TimePoint start_at, const SystemStart& start_for) override;
  void Cancel() override;
  std::optional<Report> TakeReport() override;
  // Once the Task Scheduler took the latest request; a refused one leaves nothing that holds.
  bool OutlivesTheClock() const override { return registered_; }

 private:
  AlarmTask task_;
  TaskSchedulerCalls calls_;
  bool registered_ = false;
  std::optional<Report> report_;
};

}  // namespace tockwell
