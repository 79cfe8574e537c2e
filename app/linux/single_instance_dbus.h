#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/glib/glib_pointers.h"

typedef struct _GAsyncResult GAsyncResult;
typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;

namespace tockwell {

// What the launcher gave this start to let a window take the focus: Wayland's activation token
// and X11's startup notification id, either or both empty.
struct LaunchToken {
  std::string activation_token;
  std::string startup_id;
};

// Reads the launcher's token from the environment, where the toolkit would take it away at its
// start, and leaves it out of the environment of whatever the clock starts.
LaunchToken TakeLaunchToken();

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
  // with that launch's token (empty without one).
  using ActivateHandler = std::function<void(const std::string& activation_token)>;

  // Starts claiming the name: the connection is made on GLib's thread, so the toolkit can start
  // on this one meanwhile.
  explicit SingleInstance(ActivateHandler on_activate);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Waits for the bus's answer, running this thread's main context until it comes.
  Role role();
  // Asks the clock that holds the name to show its window. False, with the reason on stderr,
  // when it does not answer.
  bool ActivateFirst(const LaunchToken& launch);

 private:
  static void OnBusReady(GObject* source, GAsyncResult* result, void* self);
  static void OnNameReply(GObject* source, GAsyncResult* result, void* self);
  void RequestName();

  ActivateHandler on_activate_;
  GObjectPointer<GCancellable> cancellable_;
  GObjectPointer<GDBusConnection> bus_;
  unsigned registration_ = 0;
  bool answered_ = false;
  Role role_ = Role::kOnly;
};

}  // namespace tockwell
