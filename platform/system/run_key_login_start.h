#pragma once

#include <string>

#include "clock/login_start.h"

namespace tockwell {

// The value "Tockwell" under HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run,
// the program's full path in quotes. Enabled while it names this program and the user has not
// switched it off in the Task Manager's start-up list (which keeps its own value of the same
// name under Explorer\StartupApproved\Run); Enable takes that switch away again.
class RunKeyLoginStart final : public LoginStart {
 public:
  static constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr const wchar_t* kApprovedKey =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
  static constexpr const wchar_t* kValueName = L"Tockwell";

  explicit RunKeyLoginStart(std::wstring program);

  bool Enabled() const override;
  void Enable() override;
  void Disable() override;

 private:
  std::wstring program_;
};

// The running program's full path; empty when the system does not say.
std::wstring RunningProgramPath();

}  // namespace tockwell
