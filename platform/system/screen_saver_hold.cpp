#include "platform/system/screen_saver_hold.h"

#include <gio/gio.h>

#include <utility>

#include "core/text.h"
#include "core/translation.h"
#include "platform/glib/bus_flush.h"

namespace tockwell {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
constexpr const char* kApplicationName = "Tockwell";

constexpr BusMethod ScreenSaver(const char* method) {
  return {kService, kPath, kInterface, method};
}

std::uint32_t Cookie(GVariant* reply) {
  std::uint32_t cookie = 0;
  g_variant_get(reply, "(u)", &cookie);
  return cookie;
}

void CallUnInhibit(GDBusConnection* bus, std::uint32_t cookie) {
  CallWithoutReply(bus, ScreenSaver("UnInhibit"), g_variant_new("(u)", cookie));
}

}  // namespace

ScreenSaverHold::ScreenSaverHold() {
  calls_.GetSessionBus([this](GObjectPointer<GDBusConnection> bus, const GError*) {
    if (!bus) {
      // No session bus: nothing can be held.
      return;
    }
    bus_ = std::move(bus);
    Follow();
  });
}

ScreenSaverHold::~ScreenSaverHold() {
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

void ScreenSaverHold::Follow() {
  if (!bus_ || asking_) {
    return;
  }
  if (wanted_ && !cookie_) {
    // Shown by the desktop, in its list of what keeps the computer awake.
    const std::string reason = ToUtf8(Tr(u"An alarm is due or ringing")).value_or("");
    asking_ = true;
    calls_.CallForGrant(
        bus_.get(), ScreenSaver("Inhibit"), g_variant_new("(ss)", kApplicationName, reason.c_str()),
        G_VARIANT_TYPE("(u)"), [this](GVariant* reply, const GError*) { Granted(reply); },
        [](GDBusConnection* bus, GVariant* reply) {
          // Granted after the hold has gone: let go of it at once.
          CallUnInhibit(bus, Cookie(reply));
          // The flush holds the connection until the call is out, should this be its last owner.
          g_dbus_connection_flush(bus, nullptr, nullptr, nullptr);
        });
  } else if (!wanted_ && cookie_) {
    Release();
  }
}

void ScreenSaverHold::Granted(GVariant* reply) {
  asking_ = false;
  if (reply == nullptr) {
    // No screen saver, or it refused: the desktop's own idle rules stay.
    return;
  }
  cookie_ = Cookie(reply);
  // Released meanwhile: let go of it now.
  Follow();
}

void ScreenSaverHold::Release() {
  CallUnInhibit(bus_.get(), *cookie_);
  cookie_.reset();
}

}  // namespace tockwell
