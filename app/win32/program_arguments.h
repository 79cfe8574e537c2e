#pragma once

#include <optional>

#include "core/system_start.h"

namespace tockwell {

// What the program takes from its command line; anything else on it (a restart switch that
// Windows adds, for one) is ignored, and the start is an ordinary start.
struct ProgramArguments {
  // Started by the Task Scheduler for a ring ("--alarm", "--alarm=<instant>" or
  // "--snooze=<instant>").
  bool started_for_alarm = false;
  // The ring it was started for, when its instant was given and readable.
  std::optional<SystemStart> started_for;
  // "--remove-system-requests", the uninstaller's: the alarm's task and the start at log-in of
  // the user who runs it are withdrawn, and no window opens.
  bool remove_system_requests = false;
};

// `command_line` whole, as GetCommandLineW gives it, the program's own name first.
ProgramArguments ReadProgramArguments(const wchar_t* command_line);

}  // namespace tockwell
