#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "clock/awake_hold.h"
#include "platform/glib/glib_pointers.h"

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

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
  static void OnBusReady(GObject* source, GAsyncResult* result, void* self);
  static void OnInhibitReply(GObject* source, GAsyncResult* result, void* request);

  // Brings the server in line with what is wanted.
  void Follow();
  void Release();

  struct InhibitRequest;

  GObjectPointer<GCancellable> cancellable_;
  GObjectPointer<GDBusConnection> bus_;
  bool wanted_ = false;
  // The Inhibit call awaiting its answer, which outlives this if need be.
  InhibitRequest* asking_ = nullptr;
  // The server's cookie for the inhibition held.
  std::optional<std::uint32_t> cookie_;
};

}  // namespace tockwell
