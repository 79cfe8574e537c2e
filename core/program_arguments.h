#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/system_start.h"

namespace tockwell {

// Whose command line it is. The Windows program also takes its uninstaller's switch, and passes
// over any argument it does not know (Windows' restart switch, for one); the Linux program
// refuses such an argument.
enum class CommandLine { kLinux, kWindows };

inline constexpr std::string_view kProgramName = "MFCTockwell";
inline constexpr std::string_view kHelpOption = "--help";
inline constexpr std::string_view kVersionOption = "--version";
inline constexpr std::string_view kRemoveSystemRequestsOption = "--remove-system-requests";

// What the program takes from its command line. Arguments are read in order: the first --help,
// --version or refused argument decides what the program does; of the system's starts the last
// stands.
struct ProgramArguments {
  enum class Request {
    kRunClock,
    kPrintHelp,
    kPrintVersion,
    // An argument the program does not take: it says so, with the usage, and ends with status 2.
    kRefuse,
  };
  Request request = Request::kRunClock;
  // Started by the system for a ring ("--alarm", "--alarm=<instant>" or "--snooze=<instant>").
  bool started_for_alarm = false;
  // The ring it was started for, when its instant was given and readable.
  std::optional<SystemStart> started_for = std::nullopt;
  // The system's starts whose instant could not be read, as they were written: the clock starts
  // without them, and says so.
  std::vector<std::string> refused_instants = {};
  // "--remove-system-requests", on Windows only: the alarm's task and the start at log-in of the
  // user who runs it are withdrawn, and no window opens.
  bool remove_system_requests = false;
  // The argument that made the request kRefuse.
  std::string refused_argument = {};

  friend bool operator==(const ProgramArguments&, const ProgramArguments&) = default;
};

inline constexpr int kUsageErrorStatus = 2;

// The arguments after the program's own name, in UTF-8.
ProgramArguments ReadProgramArguments(std::span<const std::string> arguments, CommandLine whose);

// The texts the program prints for its command line, in the process's language; each ends with a
// line break. The help's option lines begin with two spaces and the option, in every language.
std::u16string ProgramHelp(CommandLine whose);
std::u16string ProgramVersion(std::string_view version);
std::u16string RefusedArgumentMessage(std::string_view argument);
std::u16string RefusedInstantMessage(std::string_view argument);

}  // namespace tockwell
