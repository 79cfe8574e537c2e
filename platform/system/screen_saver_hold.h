#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "clock/awake_hold.h"
#include "platform/glib/bus_calls.h"
#include "platform/glib/glib_pointers.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tockwell {

// The desktop's screen-saver inhibition (org.freedesktop.ScreenSaver Inhibit/UnInhibit on the
// session bus), which GNOME, KDE and Xfce honour for both the blank screen and the idle suspend.
// It has no level of its own: kSystem and kSystemAndDisplay both inhibit. Every call returns at
// once; the answers arrive on the GLib main context of the thread that made this, which must be
// running. Without a screen saver on the bus nothing is held and nothing else changes.
class ScreenSaverHold final : public AwakeHold {
 public:
  ScreenSaverHold();
  // Releases what is held, waiting at most half a second for the release to be written to the
  // bus; one still being granted is released when the grant arrives, while the main context
  // runs, or else with the process's connection to the bus.
  ~ScreenSaverHold() override;
  ScreenSaverHold(const ScreenSaverHold&) = delete;
  ScreenSaverHold& operator=(const ScreenSaverHold&) = delete;

  void Hold(Level level) override;

 private:
  // Brings the server in line with what is wanted.
  void Follow();
  void Granted(GVariant* reply);
  void Release();

  GObjectPointer<GDBusConnection> bus_;
  bool wanted_ = false;
  // An Inhibit call awaits its answer, which outlives this if need be.
  bool asking_ = false;
  // The server's cookie for the inhibition held.
  std::optional<std::uint32_t> cookie_;
  // Last, so that it goes first, before the members its answers use.
  BusCalls calls_;
};

}  // namespace tockwell
