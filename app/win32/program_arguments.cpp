#include "app/win32/program_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string_view>

#include "platform/system/alarm_task.h"

namespace tockwell {
namespace {

struct ArgumentsFreer {
  void operator()(wchar_t** arguments) const noexcept { ::LocalFree(arguments); }
};

// Digits only, as the Task Scheduler's task writes them; nothing for any other text.
std::optional<TimePoint> InstantOf(std::wstring_view digits) {
  if (digits.empty() || digits.size() > 18) {
    return std::nullopt;
  }
  TimePoint instant = 0;
  for (const wchar_t c : digits) {
    if (c < L'0' || c > L'9') {
      return std::nullopt;
    }
    instant = instant * 10 + (c - L'0');
  }
  return instant;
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
  const std::wstring_view alarm = AlarmTask::kAlarmArgument;
  for (int at = 1; at < count; ++at) {
    const std::wstring_view argument = arguments.get()[at];
    if (argument == alarm) {
      read.started_for_alarm = true;
    } else if (argument.starts_with(alarm) && argument.size() > alarm.size() &&
               argument[alarm.size()] == L'=') {
      read.started_for_alarm = true;
      read.started_for = InstantOf(argument.substr(alarm.size() + 1));
    } else if (argument == L"--remove-system-requests") {
      read.remove_system_requests = true;
    }
  }
  return read;
}

}  // namespace tockwell
