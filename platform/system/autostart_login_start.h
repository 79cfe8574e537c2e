#pragma once

#include <filesystem>
#include <string>

#include "clock/login_start.h"

namespace tockwell {

// An XDG autostart entry, ${XDG_CONFIG_HOME:-~/.config}/autostart/org.quillon.Tockwell.desktop,
// that starts one program by its absolute path. The entry counts as enabled when it names that
// program and the desktop has not been told to skip it (Hidden, or GNOME's own switch).
class AutostartLoginStart final : public LoginStart {
 public:
  static constexpr const char* kEntryName = "org.quillon.Tockwell.desktop";

  explicit AutostartLoginStart(std::filesystem::path program);

  bool Enabled() const override;
  // Writes the entry whole or not at all (a temporary file renamed over it). An entry that is a
  // link, as dotfile managers make, stays one: the file it leads to is written.
  void Enable() override;
  // Removes the entry; nothing to do when there is none. Through a link, the file it leads to
  // is written again as a hidden entry, and the link stays.
  void Disable() override;

  // Where the entry goes, from the environment as it is now; empty without a home folder.
  static std::filesystem::path EntryPath();
  // One argument of an Exec key, quoted and escaped as desktop entries require,
  // as it is written in the file.
  static std::string ExecArgument(const std::string& argument);

 private:
  enum class Start { kAtLogIn, kHidden };
  std::string EntryText(Start start) const;

  std::filesystem::path program_;
};

}  // namespace tockwell
