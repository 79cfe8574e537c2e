#pragma once

#include <chrono>

typedef struct _GDBusConnection GDBusConnection;

namespace tockwell {

// Waits until what was sent on the bus is written out, or until `limit` has passed, whichever
// comes first. GLib's own flush waits without a bound and cannot be cancelled: a bus that stopped
// reading holds it for as long as it stays stopped. Past the limit, the flush goes on in the
// background and the messages still go out if the bus wakes before the process ends.
void FlushWithin(GDBusConnection* bus, std::chrono::milliseconds limit);

}  // namespace tockwell
