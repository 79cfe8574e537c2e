#include "platform/system/alarm_unit_files.h"

#include <glib.h>

#include <ctime>
#include <system_error>

#include "core/text_format.h"
#include "core/translation.h"
#include "platform/glib/glib_pointers.h"
#include "platform/xdg/user_config_folder.h"

namespace tockwell {
namespace {

constexpr const char* kWantsFolder = "timers.target.wants";

// A path in double quotes, as the manager reads an ExecStart: `%` starts a specifier; `$` needs
// nothing in the program's own path, which is never expanded. The manager runs no program whose
// path holds a quote or a backslash ("special characters"), and a line break would end the line.
std::optional<std::string> QuotedProgram(const std::string& path) {
  std::string quoted = "\"";
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\') {
      return std::nullopt;
    }
    if (c == '%') {
      quoted += '%';
    }
    quoted += c;
  }
  return quoted + "\"";
}

std::optional<std::string> WriteWhole(const std::filesystem::path& file, const std::string& text) {
  GError* raw_error = nullptr;
  // Written beside the file and renamed over it: the manager never reads half a unit.
  const bool written =
      g_file_set_contents_full(file.c_str(), text.data(), static_cast<gssize>(text.size()),
                               G_FILE_SET_CONTENTS_CONSISTENT, 0644, &raw_error);
  const ErrorPointer error(raw_error);
  if (written) {
    return std::nullopt;
  }
  return std::string(raw_error->message);
}

}  // namespace

AlarmUnitFiles::AlarmUnitFiles(std::filesystem::path program, std::filesystem::path folder)
    : program_(std::move(program)),
      folder_(folder.empty() ? UserUnitFolder() : std::move(folder)) {}

std::filesystem::path AlarmUnitFiles::UserUnitFolder() {
  const std::filesystem::path config = UserConfigFolder();
  if (config.empty()) {
    return {};
  }
  return config / "systemd" / "user";
}

std::string AlarmUnitFiles::CalendarEvent(TimePoint instant) {
  const std::time_t seconds = static_cast<std::time_t>(instant);
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) {
    return {};
  }
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

std::string AlarmUnitFiles::TimerText(TimePoint start_at, bool wake_system) {
  // Persistent: a start missed while the computer was off comes at the next log-in, and the
  // clock's own rule tells a late ring from a missed one.
  return std::string(
             "# Written by Tockwell while its alarm is on; switching the alarm off removes "
             "it.\n"
             "[Unit]\n"
             "Description=Starts Tockwell for its alarm\n\n"
             "[Timer]\n"
             "OnCalendar=") +
         CalendarEvent(start_at) +
         "\n"
         "AccuracySec=1s\n"
         "Persistent=true\n" +
         (wake_system ? "WakeSystem=true\n" : "") +
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::optional<std::string> AlarmUnitFiles::ServiceText(const std::filesystem::path& program,
                                                       const SystemStart& start_for) {
  const std::optional<std::string> quoted = QuotedProgram(program.string());
  if (!quoted || !program.is_absolute()) {
    return std::nullopt;
  }
  return "# Written by Tockwell while its alarm is on; switching the alarm off removes it.\n"
         "[Unit]\n"
         "Description=Tockwell, started for its alarm\n"
         "After=graphical-session.target\n\n"
         "[Service]\n"
         "Type=exec\n"
         "ExecStart=" +
         *quoted + " " + SystemStartArgument(start_for) + "\n";
}

std::optional<std::string> AlarmUnitFiles::Write(TimePoint start_at, const SystemStart& start_for,
                                                 bool wake_system) const {
  const std::optional<std::string> service = ServiceText(program_, start_for);
  if (!service) {
    return FormatUtf8(Tr(u"the program's path \"%s\" holds a character that the service manager "
                         "cannot run it by"),
                      {program_.string()});
  }
  if (folder_.empty()) {
    return TrUtf8(u"there is no home folder to keep the alarm's timer in");
  }
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    return folder_.string() + ": " + error.message();
  }
  // The service first: a timer is never there without what it starts.
  if (auto failure = WriteWhole(folder_ / kServiceUnit, *service)) {
    return failure;
  }
  return WriteWhole(folder_ / kTimerUnit, TimerText(start_at, wake_system));
}

void AlarmUnitFiles::Remove() const {
  std::error_code ignored;
  std::filesystem::remove(folder_ / kWantsFolder / kTimerUnit, ignored);
  std::filesystem::remove(folder_ / kTimerUnit, ignored);
  std::filesystem::remove(folder_ / kServiceUnit, ignored);
}

bool AlarmUnitFiles::Exist() const {
  std::error_code ignored;
  return std::filesystem::exists(folder_ / kTimerUnit, ignored) ||
         std::filesystem::exists(folder_ / kServiceUnit, ignored) ||
         std::filesystem::is_symlink(folder_ / kWantsFolder / kTimerUnit, ignored);
}

}  // namespace tockwell
