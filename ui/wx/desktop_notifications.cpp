#include "ui/wx/desktop_notifications.h"

#include <gio/gio.h>

#include <cstring>

#include "platform/glib/bus_flush.h"

namespace tockwell {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kApplicationName = "Tockwell";
// The application id: the icon's name in the icon theme and the menu entry's without ".desktop".
constexpr const char* kIconName = "org.quillon.Tockwell";
constexpr const char* kDesktopEntry = "org.quillon.Tockwell";
constexpr int kNeverExpires = 0;
constexpr int kServerDefault = -1;

constexpr BusMethod Notifications(const char* method) {
  return {kService, kPath, kInterface, method};
}

}  // namespace

DesktopNotifications::DesktopNotifications(ActionHandler on_action)
    : on_action_(std::move(on_action)) {
  calls_.GetSessionBus([this](GObjectPointer<GDBusConnection> bus, const GError*) {
    // Without a session bus whatever is posted stays unsent.
    if (bus) {
      BusReady(std::move(bus));
    }
  });
}

DesktopNotifications::~DesktopNotifications() {
  // A notification whose window is gone could only offer buttons that do nothing.
  for (const auto& [slot, shown] : shown_) {
    if (shown.id != 0 && !shown.notice.outlives_the_window) {
      Close(shown.id);
    }
  }
  shown_.clear();
  if (bus_) {
    g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    // The closes above go out before the process may end, unless the bus stopped reading: the
    // close of the clock, and its save, never wait on it for long.
    FlushBeforeClose(bus_.get());
  }
}

void DesktopNotifications::Post(Slot slot, Notice notice) {
  const auto previous = shown_.find(slot);
  const std::uint32_t replaces = previous != shown_.end() ? previous->second.id : 0;
  Shown& shown = shown_[slot];
  shown = Shown{.generation = next_generation_++, .id = replaces, .notice = std::move(notice)};
  if (bus_) {
    Send(slot, shown);
  }
}

void DesktopNotifications::Replace(Slot replaced, Slot slot, Notice notice) {
  const auto previous = shown_.find(replaced);
  if (previous == shown_.end() || replaced == slot) {
    Post(slot, std::move(notice));
    return;
  }
  // Still unanswered, it is closed when the answer comes, as a withdrawn one is.
  const std::uint32_t replaces = previous->second.id;
  shown_.erase(previous);
  Withdraw(slot);
  shown_[slot] =
      Shown{.generation = next_generation_++, .id = replaces, .notice = std::move(notice)};
  if (bus_) {
    Send(slot, shown_[slot]);
  }
}

void DesktopNotifications::Withdraw(Slot slot) {
  const auto found = shown_.find(slot);
  if (found == shown_.end()) {
    return;
  }
  // One still awaiting the server's answer is closed when the answer comes.
  if (found->second.id != 0) {
    Close(found->second.id);
  }
  shown_.erase(found);
}

void DesktopNotifications::BusReady(GObjectPointer<GDBusConnection> bus) {
  bus_ = std::move(bus);
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), kService, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &DesktopNotifications::OnSignal, this, nullptr);
  for (auto& [slot, shown] : shown_) {
    Send(slot, shown);
  }
}

void DesktopNotifications::Send(Slot slot, Shown& shown) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  for (const auto& [key, label] : shown.notice.actions) {
    g_variant_builder_add(&actions, "s", key.c_str());
    g_variant_builder_add(&actions, "s", label.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "urgency",
                        g_variant_new_byte(static_cast<unsigned char>(shown.notice.urgency)));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
  const int timeout = shown.notice.urgency == Urgency::kCritical || shown.notice.stays
                          ? kNeverExpires
                          : kServerDefault;
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", kApplicationName, shown.id, kIconName,
                                       shown.notice.summary.c_str(), shown.notice.body.c_str(),
                                       &actions, &hints, timeout);
  shown.sent = true;
  calls_.Call(bus_.get(), Notifications("Notify"), parameters, G_VARIANT_TYPE("(u)"),
              [this, slot, generation = shown.generation](GVariant* reply, const GError*) {
                // Without a reply there is no server, or it refused: nothing shows.
                std::uint32_t id = 0;
                if (reply != nullptr) {
                  g_variant_get(reply, "(u)", &id);
                }
                Answered(slot, generation, id);
              });
}

void DesktopNotifications::Answered(Slot slot, std::uint64_t generation, std::uint32_t id) {
  const auto found = shown_.find(slot);
  if (found == shown_.end() || found->second.generation != generation) {
    // Withdrawn or replaced while the server was answering.
    if (id != 0) {
      Close(id);
    }
    return;
  }
  if (id == 0) {
    shown_.erase(found);
  } else {
    found->second.id = id;
  }
}

void DesktopNotifications::Close(std::uint32_t id) {
  if (!bus_) {
    return;
  }
  CallWithoutReply(bus_.get(), Notifications("CloseNotification"), g_variant_new("(u)", id));
}

void DesktopNotifications::OnSignal(GDBusConnection*, const char*, const char*, const char*,
                                    const char* signal, GVariant* parameters, void* self) {
  static_cast<DesktopNotifications*>(self)->Signalled(signal, parameters);
}

void DesktopNotifications::Signalled(const char* signal, GVariant* parameters) {
  const bool pairs_id_and_text = g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"));
  if (std::strcmp(signal, "ActivationToken") == 0 && pairs_id_and_text) {
    // Sent just before the action it belongs to: on Wayland only such a token lets a window
    // come forward.
    std::uint32_t id = 0;
    const char* token = "";
    g_variant_get(parameters, "(u&s)", &id, &token);
    activation_token_ = {id, token};
    return;
  }
  const bool invoked = std::strcmp(signal, "ActionInvoked") == 0 && pairs_id_and_text;
  const bool closed = std::strcmp(signal, "NotificationClosed") == 0 &&
                      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"));
  if (!invoked && !closed) {
    return;
  }
  std::uint32_t id = 0;
  const char* action = "";
  if (invoked) {
    g_variant_get(parameters, "(u&s)", &id, &action);
  } else {
    g_variant_get_child(parameters, 0, "u", &id);
  }
  const std::string token = activation_token_.first == id ? activation_token_.second : "";
  activation_token_ = {};
  for (auto it = shown_.begin(); it != shown_.end(); ++it) {
    if (it->second.id != id || id == 0) {
      continue;
    }
    const Slot slot = it->first;
    // Without the "resident" hint a server takes the notification away once its button is used.
    shown_.erase(it);
    if (invoked) {
      on_action_(slot, action, token);
    }
    return;
  }
}

}  // namespace tockwell
