#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#ifdef _WIN32
#include <process.h>
#endif

namespace tockwell::testing {

// A fresh XDG_CONFIG_HOME for the lifetime of the fixture, removed afterwards.
class TempConfigDir {
 public:
  TempConfigDir() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
      previous_ = old;
    }
    root_ = MakeFolder();
    SetVariable(root_.string().c_str());
  }
  ~TempConfigDir() {
    SetVariable(previous_ ? previous_->c_str() : nullptr);
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TempConfigDir(const TempConfigDir&) = delete;
  TempConfigDir& operator=(const TempConfigDir&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path registry_file() const { return root_ / "tockwell" / "registry.db"; }

 private:
#ifdef _WIN32
  // The C library of Windows has no mkdtemp: a name of this process's, made afresh.
  static std::filesystem::path MakeFolder() {
    static int made = 0;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
      std::filesystem::path folder =
          base / ("tockwell-test." + std::to_string(::_getpid()) + "." + std::to_string(++made));
      std::error_code error;
      if (std::filesystem::create_directory(folder, error)) {
        return folder;
      }
      if (error) {
        return {};
      }
    }
  }
  static void SetVariable(const char* value) {
    ::_putenv_s("XDG_CONFIG_HOME", value ? value : "");
  }
#else
  static std::filesystem::path MakeFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tockwell-test.XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
  }
  static void SetVariable(const char* value) {
    if (value != nullptr) {
      ::setenv("XDG_CONFIG_HOME", value, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }
#endif

  std::filesystem::path root_;
  std::optional<std::string> previous_;
};

}  // namespace tockwell::testing
