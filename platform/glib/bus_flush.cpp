#include "platform/glib/bus_flush.h"

#include <gio/gio.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/glib/glib_pointers.h"

namespace tockwell {
namespace {

struct FlushDone {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
};

}  // namespace

void FlushWithin(GDBusConnection* bus, std::chrono::milliseconds limit) {
  auto flushed = std::make_shared<FlushDone>();
  // The thread keeps the connection and the state for as long as it may run, past this call.
  auto flush = [flushed, held = GObjectPointer<GDBusConnection>(
                             G_DBUS_CONNECTION(g_object_ref(bus)))]() mutable {
    g_dbus_connection_flush_sync(held.get(), nullptr, nullptr);
    held.reset();
    const std::lock_guard lock(flushed->mutex);
    flushed->done = true;
    flushed->changed.notify_all();
  };
  try {
    std::thread(std::move(flush)).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the messages go out as the connection's own thread gets to them.
    return;
  }
  std::unique_lock lock(flushed->mutex);
  flushed->changed.wait_for(lock, limit, [&] { return flushed->done; });
}

}  // namespace tockwell
