#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/local_time.h"
#include "core/system_start.h"

namespace tockwell {

// The two unit files of the user's service manager that start the clock for its alarm: a timer
// at the instant and the service it starts. They live in the user's own unit folder, so that
// they outlive the clock, a log-out and a restart of the computer.
class AlarmUnitFiles {
 public:
  static constexpr const char* kTimerUnit = "tockwell-alarm.timer";
  static constexpr const char* kServiceUnit = "tockwell-alarm.service";
  // `folder` empty: ${XDG_CONFIG_HOME:-~/.config}/systemd/user.
  explicit AlarmUnitFiles(std::filesystem::path program, std::filesystem::path folder = {});

  // Writes both files, each whole or not at all; nothing, in words for the user, when written.
  std::optional<std::string> Write(TimePoint start_at, const SystemStart& start_for,
                                   bool wake_system) const;
  // Removes both files and the timer's link from `systemctl --user enable`.
  void Remove() const;
  bool Exist() const;
  const std::filesystem::path& folder() const { return folder_; }

  static std::string TimerText(TimePoint start_at, bool wake_system);
  // The service's text; nothing when the program's path cannot be written as a command.
  static std::optional<std::string> ServiceText(const std::filesystem::path& program,
                                                const SystemStart& start_for);
  // The calendar event for one instant, in UTC: exact across daylight-saving changes and
  // whatever zone the manager runs in.
  static std::string CalendarEvent(TimePoint instant);
  static std::filesystem::path UserUnitFolder();

 private:
  std::filesystem::path program_;
  std::filesystem::path folder_;
};

}  // namespace tockwell
