#pragma once

#include <filesystem>

namespace tockwell {

// The running program's absolute path (/proc/self/exe), as a path that still starts it after a
// package upgrade replaced its file; empty when the system does not say.
std::filesystem::path RunningProgramPath();

// The program that a link to a running one names: the kernel appends " (deleted)" once the file
// was replaced or removed, and the new file under the old name is the program to start.
std::filesystem::path LiveProgramPath(const std::filesystem::path& link_target);

}  // namespace tockwell
