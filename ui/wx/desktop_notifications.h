#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/glib/bus_calls.h"
#include "platform/glib/glib_pointers.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tockwell {

// The desktop's notification bubbles (org.freedesktop.Notifications on the session bus). Every
// call is asynchronous: a bus or a server that is slow, stuck or missing never holds up the
// caller, and without one nothing shows and nothing else changes. Callbacks run on the thread
// that constructed this, from its GLib main loop.
class DesktopNotifications final {
 public:
  // Each slot shows at most one notification; posting again replaces it.
  enum class Slot {
    kAlarm,
    kMissedAlarm,
    kCannotWake,
    kAlarmNotHeld,
    kSettingsNotSaved,
    kUnanswered,
  };
  enum class Urgency : unsigned char { kLow = 0, kNormal = 1, kCritical = 2 };
  struct Notice {
    std::string summary;
    std::string body;
    // Key and label of each button the server may show.
    std::vector<std::pair<std::string, std::string>> actions;
    Urgency urgency = Urgency::kNormal;
    // Left on the desktop when the window closes: it is about the time after.
    bool outlives_the_window = false;
    // Stays until the user closes it, for one who is away: not taken down after the server's
    // usual while. (A critical one always stays.)
    bool stays = false;
  };
  // The token, empty without one, is the server's leave for the window to come forward.
  using ActionHandler = std::function<void(Slot slot, const std::string& action,
                                           const std::string& activation_token)>;

  explicit DesktopNotifications(ActionHandler on_action);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  void Post(Slot slot, Notice notice);
  // Posts in the slot in place of what the other slot shows, in the same bubble where the server
  // has answered for it; the other slot is empty afterwards.
  void Replace(Slot replaced, Slot slot, Notice notice);
  // Takes the slot's notification off the screen, whether or not the server has answered yet.
  void Withdraw(Slot slot);

 private:
  struct Shown {
    std::uint64_t generation = 0;
    std::uint32_t id = 0;  // the server's, 0 until its answer
    bool sent = false;
    Notice notice;
  };

  static void OnSignal(GDBusConnection* connection, const char* sender, const char* path,
                       const char* interface, const char* signal, GVariant* parameters, void* self);

  void BusReady(GObjectPointer<GDBusConnection> bus);
  void Send(Slot slot, Shown& shown);
  void Close(std::uint32_t id);
  void Answered(Slot slot, std::uint64_t generation, std::uint32_t id);
  void Signalled(const char* signal, GVariant* parameters);

  ActionHandler on_action_;
  GObjectPointer<GDBusConnection> bus_;
  unsigned subscription_ = 0;
  std::uint64_t next_generation_ = 1;
  std::map<Slot, Shown> shown_;
  // The last ActivationToken signal: the notification's id and the token.
  std::pair<std::uint32_t, std::string> activation_token_;
  // Last, so that it goes first, before the members its answers use.
  BusCalls calls_;
};

}  // namespace tockwell
