#include "app/win32/program_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string_view>

namespace tockwell {
namespace {

struct ArgumentsFreer {
  void operator()(wchar_t** arguments) const noexcept { ::LocalFree(arguments); }
};

// Digits only, as the Task Scheduler's task writes them; nothing for any other text.
std::optional<TimePoint> InstantOf(std::wstring_view digits) {
  std::string narrow;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') {
      return std::nullopt;
    }
    narrow += static_cast<char>(c);
  }
  return StartInstantOf(narrow);
}

// "--alarm=<instant>" or "--snooze=<instant>": the instant's text after the "=", or nothing.
std::optional<std::wstring_view> ValueOf(std::wstring_view argument, std::string_view option) {
  const std::wstring wide(option.begin(), option.end());
  if (argument.size() <= wide.size() || !argument.starts_with(wide) ||
      argument[wide.size()] != L'=') {
    return std::nullopt;
  }
  return argument.substr(wide.size() + 1);
}

}  // namespace

ProgramArguments ReadProgramArguments(const wchar_t* command_line) {
  ProgramArguments read;
  int count = 0;
  const std::unique_ptr<wchar_t*, ArgumentsFreer> arguments(
      ::CommandLineToArgvW(command_line, &count));
  if (!arguments) {
    return read;
  }
  for (int at = 1; at < count; ++at) {
    const std::wstring_view argument = arguments.get()[at];
    if (argument == L"--alarm") {
      read.started_for_alarm = true;
    } else if (const auto alarm = ValueOf(argument, kAlarmOption)) {
      read.started_for_alarm = true;
      if (const std::optional<TimePoint> ring_at = InstantOf(*alarm)) {
        read.started_for = SystemStart{SystemStart::Ring::kAlarm, *ring_at};
      }
    } else if (const auto snooze = ValueOf(argument, kSnoozeOption)) {
      read.started_for_alarm = true;
      if (const std::optional<TimePoint> ring_at = InstantOf(*snooze)) {
        read.started_for = SystemStart{SystemStart::Ring::kSnooze, *ring_at};
      }
    } else if (argument == L"--remove-system-requests") {
      read.remove_system_requests = true;
    }
  }
  return read;
}

}  // namespace tockwell
