#pragma once

#include <functional>
#include <memory>
#include <string>

#include "glib_pointers.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tockwell {

// One clock per desktop session: the first clock owns the application's name on the session
// bus and answers org.freedesktop.Application.Activate; a later one asks it to come forward
// instead of starting. Without a session bus every clock runs on its own, as before.
class SingleInstance final {
 public:
  enum class Role {
    kOnly,   // this process holds the name, or there is no session bus
    kSecond  // another clock holds the name
  };

  // Called on this thread's main loop when another launch asks this clock to come forward,
  // with that launch's startup notification id (empty without one).
  using ActivateHandler = std::function<void(const std::string& startup_id)>;

  // Claims the name.
  explicit SingleInstance(ActivateHandler on_activate);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  // Asks the clock that holds the name to show its window. False, with the reason on stderr,
  // when it does not answer.
  bool ActivateFirst();

 private:
  ActivateHandler on_activate_;
  GObjectPointer<GDBusConnection> bus_;
  unsigned registration_ = 0;
  Role role_ = Role::kOnly;
};

}  // namespace tockwell
