#include "platform/xdg/user_config_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tockwell {
namespace {

// Sets or unsets one variable for the guard's lifetime.
class VariableGuard {
 public:
  VariableGuard(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      previous_ = old;
    }
    Set(value);
  }
  ~VariableGuard() { Set(previous_ ? previous_->c_str() : nullptr); }
  VariableGuard(const VariableGuard&) = delete;
  VariableGuard& operator=(const VariableGuard&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

  const char* name_;
  std::optional<std::string> previous_;
};

// The settings, the alarm's units and the autostart entry all go where this says: a relative
// value of either variable would put them under whatever folder the clock was started in.
TEST(UserConfigFolder, TakesOnlyAbsolutePathsFromTheEnvironment) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::filesystem::path password_home = std::filesystem::path(user->pw_dir) / ".config";
  struct Row {
    const char* name;
    const char* xdg_config_home;
    const char* home;
    std::filesystem::path expected;
  };
  const Row rows[] = {
      {"absolute XDG_CONFIG_HOME", "/srv/config", "/home/ada", "/srv/config"},
      {"relative XDG_CONFIG_HOME", "config", "/home/ada", "/home/ada/.config"},
      {"empty XDG_CONFIG_HOME", "", "/home/ada", "/home/ada/.config"},
      {"unset XDG_CONFIG_HOME", nullptr, "/home/ada", "/home/ada/.config"},
      {"relative HOME", nullptr, "ada", password_home},
      {"unset HOME", nullptr, nullptr, password_home},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const VariableGuard xdg("XDG_CONFIG_HOME", row.xdg_config_home);
    const VariableGuard home("HOME", row.home);
    EXPECT_EQ(UserConfigFolder(), row.expected);
  }
}

}  // namespace
}  // namespace tockwell
