#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

#include "platform/system/session_clock.h"

namespace tockwell {

// One clock per Windows session: the first clock holds a named mutex in the session's namespace
// for its whole run; a later start tells that clock's window why it came instead of starting.
// Without the mutex (it cannot be made) every start is a clock of its own, as before.
class SingleInstance final {
 public:
  enum class Role {
    kOnly,   // this process holds the mutex, or there is none
    kSecond  // another process holds it
  };

  // Claims the mutex.
  SingleInstance();
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  // Tells the clock that holds the mutex why this start came (to bring its window forward, or
  // only to find it running), for at most a few seconds. False, with the reason on stderr, when
  // no clock window answered by then; false too when the other clock ended meanwhile, and this
  // process then holds the mutex (role() is kOnly).
  bool ReachFirst(SessionClockRequest request);

 private:
  struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
  };

  bool TryClaim();

  std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser> mutex_;
  Role role_ = Role::kOnly;
};

}  // namespace tockwell
