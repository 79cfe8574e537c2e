#include "app/linux/single_instance_dbus.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace tockwell {
namespace {

constexpr const char* kBusName = "org.quillon.Tockwell";
constexpr const char* kObjectPath = "/org/quillon/Tockwell";
constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kInterfaceXml =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";
// Long enough for a loaded machine, short enough that a wedged bus does not look like a hang.
constexpr int kCallTimeoutMs = 5000;
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;

using NodeInfoPointer = std::unique_ptr<GDBusNodeInfo, decltype(&g_dbus_node_info_unref)>;

bool Cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// GDBus checked the call against the interface, which has this one method.
void OnMethodCall(GDBusConnection*, const char*, const char*, const char*, const char*,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer handler) {
  const VariantPointer platform_data(g_variant_get_child_value(parameters, 0));
  // Wayland's token first, as GApplication does; X11's startup id serves where it is alone.
  const char* token = "";
  if (!g_variant_lookup(platform_data.get(), "activation-token", "&s", &token)) {
    g_variant_lookup(platform_data.get(), "desktop-startup-id", "&s", &token);
  }
  const std::string activation_token = token;
  g_dbus_method_invocation_return_value(invocation, nullptr);
  const auto& on_activate = *static_cast<SingleInstance::ActivateHandler*>(handler);
  if (on_activate) {
    on_activate(activation_token);
  }
}

constexpr GDBusInterfaceVTable kVtable = {OnMethodCall, nullptr, nullptr, {}};

}  // namespace

SingleInstance::SingleInstance(ActivateHandler on_activate)
    : on_activate_(std::move(on_activate)), cancellable_(g_cancellable_new()) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &SingleInstance::OnBusReady, this);
}

void SingleInstance::OnBusReady(GObject*, GAsyncResult* result, void* self) {
  GError* raw_error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &raw_error);
  const ErrorPointer error(raw_error);
  if (Cancelled(raw_error)) {
    return;
  }
  auto& instance = *static_cast<SingleInstance*>(self);
  if (bus == nullptr) {
    // No session bus: this clock runs on its own.
    instance.answered_ = true;
    return;
  }
  instance.bus_.reset(bus);
  instance.RequestName();
}

void SingleInstance::RequestName() {
  // The object is there before the name, so a launch that finds the name can always call it.
  const NodeInfoPointer node(g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr),
                             g_dbus_node_info_unref);
  registration_ = g_dbus_connection_register_object(bus_.get(), kObjectPath, node->interfaces[0],
                                                    &kVtable, &on_activate_, nullptr, nullptr);
  g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "RequestName",
                         g_variant_new("(su)", kBusName, kDoNotQueue), G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_.get(),
                         &SingleInstance::OnNameReply, this);
}

void SingleInstance::OnNameReply(GObject* source, GAsyncResult* result, void* self) {
  GError* raw_error = nullptr;
  const VariantPointer reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  const ErrorPointer error(raw_error);
  if (Cancelled(raw_error)) {
    return;
  }
  auto& instance = *static_cast<SingleInstance*>(self);
  instance.answered_ = true;
  if (!reply) {
    // A bus that will not say who owns the name: run as if there were none.
    std::fprintf(stderr, "MFCTockwell: the session bus did not answer: %s\n", raw_error->message);
    return;
  }
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  if (answer != kPrimaryOwner) {
    instance.role_ = Role::kSecond;
  }
}

SingleInstance::Role SingleInstance::role() {
  // Before the window exists, only the claim's own callbacks have anything to do here.
  while (!answered_) {
    g_main_context_iteration(nullptr, TRUE);
  }
  return role_;
}

LaunchToken TakeLaunchToken() {
  LaunchToken launch;
  if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN"); token != nullptr) {
    launch.activation_token = token;
  }
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id != nullptr) {
    launch.startup_id = id;
  }
  // GTK 3 knows only the older name, and takes it for the first window on Wayland too.
  if (!launch.activation_token.empty() && launch.startup_id.empty()) {
    ::setenv("DESKTOP_STARTUP_ID", launch.activation_token.c_str(), 1);
  }
  // Not for the programs the clock starts.
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  return launch;
}

SingleInstance::~SingleInstance() {
  // The callbacks still due run later and see the cancellation before they look at this.
  g_cancellable_cancel(cancellable_.get());
  if (bus_ && registration_ != 0) {
    g_dbus_connection_unregister_object(bus_.get(), registration_);
  }
}

bool SingleInstance::ActivateFirst(const LaunchToken& launch) {
  // The launcher's token lets the first clock come forward with the focus.
  GVariantBuilder platform_data;
  g_variant_builder_init(&platform_data, G_VARIANT_TYPE("a{sv}"));
  if (!launch.activation_token.empty()) {
    g_variant_builder_add(&platform_data, "{sv}", "activation-token",
                          g_variant_new_string(launch.activation_token.c_str()));
  }
  if (!launch.startup_id.empty()) {
    g_variant_builder_add(&platform_data, "{sv}", "desktop-startup-id",
                          g_variant_new_string(launch.startup_id.c_str()));
  }
  GError* raw_error = nullptr;
  const VariantPointer reply(g_dbus_connection_call_sync(
      bus_.get(), kBusName, kObjectPath, kInterface, "Activate",
      g_variant_new("(a{sv})", &platform_data), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kCallTimeoutMs, nullptr, &raw_error));
  const ErrorPointer error(raw_error);
  if (!reply) {
    std::fprintf(stderr, "MFCTockwell: the clock that is already running did not answer: %s\n",
                 raw_error->message);
    return false;
  }
  return true;
}

}  // namespace tockwell
