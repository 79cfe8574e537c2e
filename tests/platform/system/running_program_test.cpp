#include "platform/system/running_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_config_dir.h"

namespace tockwell {
namespace {

namespace fs = std::filesystem;

// An upgrade replaces the program's file while it runs; the autostart entry and the alarm's
// service written afterwards must name the new file, not the kernel's note about the old one.
TEST(RunningProgramPath, NamesTheFileThatStartsTheProgramNow) {
  const testing::TempConfigDir folder;
  const fs::path upgraded = folder.root() / "tockwell";
  const fs::path odd_name = folder.root() / "clock (deleted)";
  std::ofstream(upgraded) << "new";
  std::ofstream(odd_name) << "a program named so";
  const struct {
    const char* name;
    fs::path link_target;
    fs::path expected;
  } rows[] = {
      {"a program in place", upgraded, upgraded},
      {"replaced by an upgrade", upgraded.string() + " (deleted)", upgraded},
      {"removed, the new file not there yet", folder.root() / "gone (deleted)",
       folder.root() / "gone"},
      {"a program whose name ends so", odd_name, odd_name},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LiveProgramPath(row.link_target), row.expected);
  }
  EXPECT_TRUE(RunningProgramPath().is_absolute());
}

}  // namespace
}  // namespace tockwell
