#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clock/wake_timer.h"
#include "platform/system/alarm_task.h"
#include "platform/system/task_scheduler.h"

namespace tockwell {

// A task of the user's Task Scheduler that starts the clock at the instant, waking the computer
// where the power plan allows wake timers. It belongs to the Task Scheduler: it outlives this
// object, the program, a log-out and a restart, until Cancel deletes it. Registering it again
// replaces it.
//
// The Task Scheduler is asked from a thread of this object's own, in a COM apartment of its own:
// each call is an RPC that waits for as long as the service takes (a service that starts takes
// seconds, a hung one for ever), and the window must not. Arm and Cancel return at once; the
// requests go out in the order they were made, one at a time, and one not yet started gives way
// to a newer one. Only the latest request's answer counts, and TakeReport hands it over once it
// has come.
class TaskSchedulerWakeTimer final : public WakeTimer {
 public:
  // What the close waits for the Task Scheduler at most: as long as the Linux clock's close waits
  // for its bus, past which a service that does not answer is given up.
  static constexpr std::chrono::milliseconds kCloseWait{500};

  TaskSchedulerWakeTimer(AlarmTask task, TaskSchedulerCalls calls = {});
  // Leaves the task with the Task Scheduler. The requests already made still go out if the Task
  // Scheduler answers within the close's bound; a thread still waiting for it then is left to
  // end by itself.
  ~TaskSchedulerWakeTimer() override;
  TaskSchedulerWakeTimer(const TaskSchedulerWakeTimer&) = delete;
  TaskSchedulerWakeTimer& operator=(const TaskSchedulerWakeTimer&) = delete;

  void Arm(TimePoint start_at, const SystemStart& start_for) override;
  void Cancel() override;
  std::optional<Report> TakeReport() override;
  // Once the Task Scheduler took the latest request; a refused one leaves nothing that holds. It
  // is asked at the close: a request still under way is waited for, within the close's bound
  // (which the destruction then shares), and one unanswered by then is taken as not held.
  bool OutlivesTheClock() const override;

  // What this object and its thread share; made known only where they are defined.
  struct Shared;

 private:
  enum class Request { kRegister, kDelete, kNothing };
  // Makes a new request the latest, in the place of one that waits for the thread: the task
  // registered with the definition, the task deleted, or nothing sent (an Arm refused here).
  void Replace(Request request, std::wstring definition = {});

  AlarmTask task_;
  std::shared_ptr<Shared> shared_;
  // The latest request's number; requests are numbered in the order they were made.
  std::uint64_t latest_ = 0;
  // Whether the latest request registers the task, and whether its answer was handed over.
  bool latest_registers_ = false;
  bool reported_ = false;
  // An Arm refused before anything went to the Task Scheduler, until handed over.
  std::optional<Report> refused_here_;
};

}  // namespace tockwell
