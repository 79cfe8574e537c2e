#pragma once

#include "core/program_arguments.h"

namespace tockwell {

// `command_line` whole, as GetCommandLineW gives it, the program's own name first, read by the
// Windows program's rules: the uninstaller's switch taken, and anything else it does not know (a
// restart switch that Windows adds, for one) passed over, so that the start is an ordinary start.
ProgramArguments ReadProgramArguments(const wchar_t* command_line);

}  // namespace tockwell
