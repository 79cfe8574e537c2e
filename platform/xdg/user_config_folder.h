#pragma once

#include <filesystem>

namespace tockwell {

// The user's configuration folder: XDG_CONFIG_HOME when it names an absolute path, or else
// .config in the home folder (HOME, or else the password database's). Never a relative path,
// which would follow the current folder; empty when neither names one.
std::filesystem::path UserConfigFolder();

}  // namespace tockwell
