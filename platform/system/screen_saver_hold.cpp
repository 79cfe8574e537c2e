#include "platform/system/screen_saver_hold.h"

#include <gio/gio.h>

#include <chrono>

#include "core/text.h"
#include "core/translation.h"
#include "platform/glib/bus_flush.h"

namespace tockwell {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kApplicationName = "Tockwell";

void CallUnInhibit(GDBusConnection* bus, std::uint32_t cookie) {
  // No callback: the call goes out expecting no reply, and nothing waits for one.
  g_dbus_connection_call(bus, kService, kPath, kInterface, "UnInhibit",
                         g_variant_new("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

}  // namespace

struct ScreenSaverHold::InhibitRequest {
  // Null once the hold is gone: the grant is then released at once.
  ScreenSaverHold* owner;
  GObjectPointer<GDBusConnection> bus;
};

ScreenSaverHold::ScreenSaverHold() : cancellable_(g_cancellable_new()) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &ScreenSaverHold::OnBusReady, this);
}

ScreenSaverHold::~ScreenSaverHold() {
  g_cancellable_cancel(cancellable_.get());
  if (asking_ != nullptr) {
    asking_->owner = nullptr;
  }
  if (bus_ && cookie_) {
    Release();
    // The release goes out before the process may end, unless the bus has stopped reading.
    FlushBeforeClose(bus_.get());
  }
}

void ScreenSaverHold::Hold(Level level) {
  wanted_ = level != Level::kNone;
  Follow();
}

void ScreenSaverHold::OnBusReady(GObject*, GAsyncResult* result, void* self) {
  GError* raw_error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &raw_error);
  const ErrorPointer error(raw_error);
  if (bus == nullptr) {
    // Cancelled, or no session bus: nothing can be held.
    return;
  }
  auto& hold = *static_cast<ScreenSaverHold*>(self);
  hold.bus_.reset(bus);
  hold.Follow();
}

void ScreenSaverHold::Follow() {
  if (!bus_ || asking_) {
    return;
  }
  if (wanted_ && !cookie_) {
    // Shown by the desktop, in its list of what keeps the computer awake.
    const std::string reason = ToUtf8(Tr(u"An alarm is due or ringing")).value_or("");
    asking_ = new InhibitRequest{
        this, GObjectPointer<GDBusConnection>(G_DBUS_CONNECTION(g_object_ref(bus_.get())))};
    g_dbus_connection_call(bus_.get(), kService, kPath, kInterface, "Inhibit",
                           g_variant_new("(ss)", kApplicationName, reason.c_str()),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           &ScreenSaverHold::OnInhibitReply, asking_);
  } else if (!wanted_ && cookie_) {
    Release();
  }
}

void ScreenSaverHold::Release() {
  CallUnInhibit(bus_.get(), *cookie_);
  cookie_.reset();
}

void ScreenSaverHold::OnInhibitReply(GObject* source, GAsyncResult* result, void* request) {
  const std::unique_ptr<InhibitRequest> asked(static_cast<InhibitRequest*>(request));
  GError* raw_error = nullptr;
  const VariantPointer reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  const ErrorPointer error(raw_error);
  std::uint32_t cookie = 0;
  if (reply != nullptr) {
    g_variant_get(reply.get(), "(u)", &cookie);
  }
  if (asked->owner == nullptr) {
    if (reply != nullptr) {
      CallUnInhibit(asked->bus.get(), cookie);
      // The flush holds the connection until the call is out, should this be its last owner.
      g_dbus_connection_flush(asked->bus.get(), nullptr, nullptr, nullptr);
    }
    return;
  }
  auto& hold = *asked->owner;
  hold.asking_ = nullptr;
  if (reply == nullptr) {
    // No screen saver, or it refused: the desktop's own idle rules stay.
    return;
  }
  hold.cookie_ = cookie;
  // Released meanwhile: let go of it now.
  hold.Follow();
}

}  // namespace tockwell
