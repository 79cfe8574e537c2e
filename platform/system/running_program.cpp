/*
 * Reads the kernel's link to the running program and strips the mark of a replaced file from it,
 * so that the result can be started again.
 */
#include "platform/system/running_program.h"

#include <string>
#include <string_view>
#include <system_error>

namespace tockwell {

std::filesystem::path RunningProgramPath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : LiveProgramPath(program);
}

std::filesystem::path LiveProgramPath(const std::filesystem::path& link_target) {
  constexpr std::string_view kDeleted = " (deleted)";
  const std::string& text = link_target.native();
  std::error_code error;
  // A program whose own name ends so, still in place, is itself.
  if (!text.ends_with(kDeleted) || std::filesystem::exists(link_target, error)) {
    return link_target;
  }
  // "/usr/bin/clock (deleted)" loses its last 10 characters. A failed existence check counts as
  // not existing and ends here too.
  return text.substr(0, text.size() - kDeleted.size());
}

}  // namespace tockwell
