#pragma once

#include <chrono>

typedef struct _GDBusConnection GDBusConnection;

namespace tockwell {

// Waits until what was sent on the bus is written out, or until `limit` has passed, whichever
// comes first. GLib's own flush waits without a bound and cannot be cancelled: a bus that stopped
// reading holds it for as long as it stays stopped. Past the limit, the flush goes on in the
// background and the messages still go out if the bus wakes before the process ends.
void FlushWithin(GDBusConnection* bus, std::chrono::milliseconds limit);

// What a client's last calls get at the clock's close: a bus that reads writes in microseconds,
// and one that stopped must not hold up the close and the save.
inline void FlushBeforeClose(GDBusConnection* bus) {
  FlushWithin(bus, std::chrono::milliseconds(500));
}

}  // namespace tockwell
