#include "platform/glib/bus_calls.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace tockwell {
namespace {

// What an answer needs when it comes. GIO hands each request's answer to its callback exactly
// once, cancelled or not, which frees this.
struct PendingBus {
  // The owner's, which it cancels when it goes.
  GObjectPointer<GCancellable> owner_gone;
  BusCalls::BusHandler on_bus;
};

struct PendingCall {
  GObjectPointer<GCancellable> owner_gone;
  BusCalls::ReplyHandler on_reply;
  // Empty unless the reply grants something.
  BusCalls::LateReplyHandler give_back;
};

GObjectPointer<GCancellable> Share(const GObjectPointer<GCancellable>& cancellable) {
  return GObjectPointer<GCancellable>(G_CANCELLABLE(g_object_ref(cancellable.get())));
}

bool Gone(const GObjectPointer<GCancellable>& owner_gone) {
  return g_cancellable_is_cancelled(owner_gone.get());
}

GDBusCallFlags Flags(const BusCallOptions& options) {
  return options.auto_start == BusCallOptions::AutoStart::kNever ? G_DBUS_CALL_FLAGS_NO_AUTO_START
                                                                 : G_DBUS_CALL_FLAGS_NONE;
}

int TimeoutMs(const BusCallOptions& options) {
  return options.timeout ? static_cast<int>(options.timeout->count()) : -1;
}

// The handler runs from `pending`, which lives until it returns, so that it may end its owner.
void OnBusReady(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingBus> pending(static_cast<PendingBus*>(data));
  GError* raw_error = nullptr;
  GObjectPointer<GDBusConnection> bus(g_bus_get_finish(result, &raw_error));
  const ErrorPointer error(raw_error);
  if (!Gone(pending->owner_gone)) {
    pending->on_bus(std::move(bus), error.get());
  }
}

void OnReply(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
  GError* raw_error = nullptr;
  const VariantPointer reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  const ErrorPointer error(raw_error);
  if (!Gone(pending->owner_gone)) {
    pending->on_reply(reply.get(), error.get());
  } else if (reply && pending->give_back) {
    pending->give_back(G_DBUS_CONNECTION(source), reply.get());
  }
}

}  // namespace

BusCalls::BusCalls() : cancellable_(g_cancellable_new()) {}

BusCalls::~BusCalls() {
  g_cancellable_cancel(cancellable_.get());
}

void BusCalls::GetSessionBus(BusHandler on_bus) {
  auto* pending = new PendingBus{Share(cancellable_), std::move(on_bus)};
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), OnBusReady, pending);
}

void BusCalls::Call(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
                    const GVariantType* reply_type, ReplyHandler on_reply, BusCallOptions options) {
  auto* pending = new PendingCall{Share(cancellable_), std::move(on_reply), {}};
  g_dbus_connection_call(bus, method.service, method.path, method.interface, method.name,
                         parameters, reply_type, Flags(options), TimeoutMs(options),
                         cancellable_.get(), OnReply, pending);
}

void BusCalls::CallForGrant(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
                            const GVariantType* reply_type, ReplyHandler on_reply,
                            LateReplyHandler give_back, BusCallOptions options) {
  auto* pending = new PendingCall{Share(cancellable_), std::move(on_reply), std::move(give_back)};
  // Not cancelled: a grant whose reply nobody read would stay with the service.
  g_dbus_connection_call(bus, method.service, method.path, method.interface, method.name,
                         parameters, reply_type, Flags(options), TimeoutMs(options), nullptr,
                         OnReply, pending);
}

void CallWithoutReply(GDBusConnection* bus, const BusMethod& method, GVariant* parameters,
                      BusCallOptions options) {
  // Without a callback GDBus marks the call as expecting no reply.
  g_dbus_connection_call(bus, method.service, method.path, method.interface, method.name,
                         parameters, nullptr, Flags(options), TimeoutMs(options), nullptr, nullptr,
                         nullptr);
}

}  // namespace tockwell
