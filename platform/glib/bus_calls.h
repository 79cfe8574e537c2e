#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/glib/glib_pointers.h"

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariantType GVariantType;

namespace tockwell {

// A method of a service on the bus.
struct BusMethod {
  const char* service;
  const char* path;
  const char* interface;
  const char* name;
};

// How a call is sent; the defaults are GDBus's own.
struct BusCallOptions {
  enum class AutoStart { kAllowed, kNever };
  // kNever for a service that only helps while it already runs: the bus would start it, or wait
  // for a start that never comes.
  AutoStart auto_start = AutoStart::kAllowed;
  // Until the call fails unanswered; GDBus waits 25 seconds without one.
  std::optional<std::chrono::milliseconds> timeout = std::nullopt;
};

// The asynchronous requests of one client of the session bus: its connection being made and its
// calls awaiting their answers. Each answer runs its handler once, on the GLib main context of
// the thread that asked, while that context runs. None runs once this is gone: its end cancels
// what is in flight, and an answer that arrived before and still waits in the main context is
// dropped. A handler may destroy this.
class BusCalls final {
 public:
  // Exactly one is set: the shared connection to the session bus, or why there is none.
  using BusHandler = std::function<void(GObjectPointer<GDBusConnection> bus, const GError* error)>;
  // Exactly one is set: the reply, of the type asked for, or the error, with the service's name
  // for it and its message.
  using ReplyHandler = std::function<void(GVariant* reply, const GError* error)>;
  // A reply that came after this was gone, and the connection it came on.
  using LateReplyHandler = std::function<void(GDBusConnection* bus, GVariant* reply)>;

  BusCalls();
  ~BusCalls();
  BusCalls(const BusCalls&) = delete;
  BusCalls& operator=(const BusCalls&) = delete;

  void GetSessionBus(BusHandler on_bus);
  // `parameters` is taken as g_dbus_connection_call takes it: a floating reference is sunk.
  // `reply_type` null takes any reply.
  void Call(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
            const GVariantType* reply_type, ReplyHandler on_reply, BusCallOptions options = {});
  // As Call, for a reply that grants what the service keeps until it is given back, such as an
  // inhibition's cookie: only the one who gets the reply can give it back. Once this is gone
  // the call is not cancelled, and a reply that comes later goes to `give_back`, which must not
  // reach what owned this; an error that comes later is dropped.
  void CallForGrant(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
                    const GVariantType* reply_type, ReplyHandler on_reply,
                    LateReplyHandler give_back, BusCallOptions options = {});

 private:
  // Cancelled when this goes: the sign, to the answers still due, that nobody awaits them.
  GObjectPointer<GCancellable> cancellable_;
};

// A call whose answer nobody needs: it goes out expecting no reply. The service handles one
// client's calls in the order they were sent, so a later call that awaits its answer also
// awaits this one.
void CallWithoutReply(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
                      BusCallOptions options = {});

}  // namespace tockwell
