#include "platform/system/alarm_task.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>

#include "core/text.h"
#include "core/text_format.h"
#include "core/translation.h"

namespace tockwell {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows texts are UTF-16");

// Seconds from 1601-01-01 to 1970-01-01, in the FILETIME calendar.
constexpr long long kEpochOffsetSeconds = 11644473600LL;
constexpr long long kStepsPerSecond = 10000000LL;

std::u16string Utf16(const std::wstring& text) {
  return {text.begin(), text.end()};
}

std::wstring Wide(const std::u16string& text) {
  return {text.begin(), text.end()};
}

// Element text of the XML: the three characters that markup gives a meaning to.
std::wstring XmlText(const std::wstring& text) {
  std::wstring escaped;
  for (const wchar_t c : text) {
    switch (c) {
      case L'&':
        escaped += L"&amp;";
        break;
      case L'<':
        escaped += L"&lt;";
        break;
      case L'>':
        escaped += L"&gt;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

bool IsHighSurrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// A character that no XML may hold, or that ends the quoted path: control characters, a quote,
// a lone surrogate (NTFS allows one in a name) and the two non-characters U+FFFE and U+FFFF.
bool HoldsUnwritableCharacter(const std::wstring& path) {
  for (std::size_t at = 0; at < path.size(); ++at) {
    const wchar_t c = path[at];
    if (c < 0x20 || c == L'"' || c == 0xFFFE || c == 0xFFFF) {
      return true;
    }
    if (IsHighSurrogate(c)) {
      if (at + 1 == path.size() || !IsLowSurrogate(path[at + 1])) {
        return true;
      }
      ++at;
    } else if (IsLowSurrogate(c)) {
      return true;
    }
  }
  return false;
}

// A drive's path ("C:\...") or a share's ("\\server\share\...").
bool IsFullPath(const std::wstring& path) {
  const bool drive =
      path.size() > 3 &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
      path[1] == L':' && path[2] == L'\\';
  const bool share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
  return drive || share;
}

// The folder that holds the program, as the Start menu's shortcut starts it in: a sound file
// named without a folder is looked for there. A drive's root keeps its backslash.
std::wstring FolderOf(const std::wstring& program) {
  const std::size_t last = program.find_last_of(L'\\');
  if (last == std::wstring::npos) {
    return {};
  }
  return program.substr(0, last == 2 && program[1] == L':' ? 3 : last);
}

}  // namespace

AlarmTask::AlarmTask(std::wstring program, std::wstring user_sid)
    : program_(std::move(program)),
      user_sid_(std::move(user_sid)),
      name_(L"Tockwell alarm (" + user_sid_ + L")") {}

std::wstring AlarmTask::StartBoundary(TimePoint instant) {
  // FILETIME counts from 1601; its steps must fit 63 bits.
  if (instant < -kEpochOffsetSeconds ||
      instant > std::numeric_limits<long long>::max() / kStepsPerSecond - kEpochOffsetSeconds) {
    return {};
  }
  const long long steps = (instant + kEpochOffsetSeconds) * kStepsPerSecond;
  FILETIME file{};
  file.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFF);
  file.dwHighDateTime = static_cast<DWORD>(steps >> 32);
  SYSTEMTIME utc{};
  if (!::FileTimeToSystemTime(&file, &utc)) {
    return {};
  }
  wchar_t text[32];
  std::swprintf(text, std::size(text), L"%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned{utc.wYear},
                unsigned{utc.wMonth}, unsigned{utc.wDay}, unsigned{utc.wHour},
                unsigned{utc.wMinute}, unsigned{utc.wSecond});
  return text;
}

std::optional<std::u16string> AlarmTask::UnrunnableBecause(const std::wstring& program) {
  if (!IsFullPath(program) || HoldsUnwritableCharacter(program)) {
    return FormatText(
        Tr(u"the program's path \"%s\" cannot be written into a task of the Task Scheduler"),
        {Utf16(program)});
  }
  // The Task Scheduler reads %NAME% in a command as an environment variable, with no way to
  // escape it; a single percent sign stays as it is.
  if (std::count(program.begin(), program.end(), L'%') >= 2) {
    return FormatText(Tr(u"the program's path \"%s\" holds two percent signs, and the Task "
                         "Scheduler would read the text between them as the name of an "
                         "environment variable"),
                      {Utf16(program)});
  }
  return std::nullopt;
}

std::optional<std::wstring> AlarmTask::Definition(TimePoint start_at,
                                                  const SystemStart& start_for) const {
  const std::wstring start_boundary = StartBoundary(start_at);
  if (UnrunnableBecause(program_) || start_boundary.empty()) {
    return std::nullopt;
  }
  // Only the user's own logged-on session runs it, with no password stored, and with normal
  // priority: a task's default (7) is below normal, which a ringing alarm must not be. No battery
  // condition and no time limit: the clock runs until the user closes it. A start missed while
  // the computer slept or was off comes as soon as it can; the clock's own rule then tells a
  // late ring from a missed one. The path is quoted: a space would end the program's name.
  return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
         L"<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
         L"  <RegistrationInfo>\n"
         L"    <Author>Tockwell</Author>\n"
         L"    <Description>" +
         XmlText(Wide(Tr(u"Starts Tockwell a minute before its alarm. Tockwell keeps this task "
                         "while its alarm is on and removes it when the alarm is switched off."))) +
         L"</Description>\n"
         L"  </RegistrationInfo>\n"
         L"  <Triggers>\n"
         L"    <TimeTrigger>\n"
         L"      <StartBoundary>" +
         start_boundary +
         L"</StartBoundary>\n"
         L"    </TimeTrigger>\n"
         L"  </Triggers>\n"
         L"  <Principals>\n"
         L"    <Principal id=\"Author\">\n"
         L"      <UserId>" +
         XmlText(user_sid_) +
         L"</UserId>\n"
         L"      <LogonType>InteractiveToken</LogonType>\n"
         L"      <RunLevel>LeastPrivilege</RunLevel>\n"
         L"    </Principal>\n"
         L"  </Principals>\n"
         L"  <Settings>\n"
         L"    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
         L"    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
         L"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
         L"    <StartWhenAvailable>true</StartWhenAvailable>\n"
         L"    <WakeToRun>true</WakeToRun>\n"
         L"    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
         L"    <Priority>4</Priority>\n"
         L"  </Settings>\n"
         L"  <Actions Context=\"Author\">\n"
         L"    <Exec>\n"
         L"      <Command>\"" +
         XmlText(program_) +
         L"\"</Command>\n"
         L"      <Arguments>" +
         Wide(FromUtf8(SystemStartArgument(start_for))) +
         L"</Arguments>\n"
         L"      <WorkingDirectory>" +
         XmlText(FolderOf(program_)) +
         L"</WorkingDirectory>\n"
         L"    </Exec>\n"
         L"  </Actions>\n"
         L"</Task>\n";
}

}  // namespace tockwell
