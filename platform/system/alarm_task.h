#pragma once

#include <optional>
#include <string>

#include "core/local_time.h"
#include "core/system_start.h"

namespace tockwell {

// The task of the user's Task Scheduler that starts the clock for its alarm, as the Task
// Scheduler's XML: a time trigger at the instant, the program as its action. It lives in the
// root folder of the Task Scheduler's library, where a user without administrator rights may
// register tasks (a folder of its own would need them), under a name of the user's own: the
// library is shared by every user of the computer.
class AlarmTask {
 public:
  // `program` is the full path of the program to start; `user_sid` the user's security id, as
  // text ("S-1-5-21-...").
  AlarmTask(std::wstring program, std::wstring user_sid);

  // "Tockwell alarm (S-1-5-21-...)": the SID names the user for good, whatever the account is
  // renamed to, and tells apart a local and a domain account of the same name.
  const std::wstring& name() const { return name_; }
  const std::wstring& program() const { return program_; }

  // The task's definition for a start at `start_at` that tells the clock what for; nothing when
  // the program's path cannot be run as written (UnrunnableBecause says why).
  std::optional<std::wstring> Definition(TimePoint start_at, const SystemStart& start_for) const;

  // The instant as the trigger's StartBoundary: UTC, marked "Z", so that neither a change of
  // zone nor a repeated hour moves it.
  static std::wstring StartBoundary(TimePoint instant);
  // Why the Task Scheduler cannot run the program by this path as written; nothing when it can.
  static std::optional<std::u16string> UnrunnableBecause(const std::wstring& program);

 private:
  std::wstring program_;
  std::wstring user_sid_;
  std::wstring name_;
};

}  // namespace tockwell
