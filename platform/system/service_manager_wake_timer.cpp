#include "platform/system/service_manager_wake_timer.h"

#include <gio/gio.h>

#include <cstdlib>
#include <utility>

#include "core/text.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "platform/glib/bus_flush.h"

namespace tockwell {
namespace {

constexpr const char* kService = "org.freedesktop.systemd1";
constexpr const char* kPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
// What a clock started by the manager needs to open its window and reach the session's
// services; a desktop that does not give them to the manager leaves the clock without them.
constexpr const char* kSessionVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                             "DBUS_SESSION_BUS_ADDRESS"};

struct PendingCall {
  ServiceManagerWakeTimer* owner;
  std::uint64_t generation;
};

bool Cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

WakeTimer::Report Refused(const std::string& reason) {
  return {.outcome = WakeTimer::Outcome::kRefused, .reason = FromUtf8(reason)};
}

// Fire and forget: the manager handles one client's calls in the order they were sent, so a
// later call that waits for its answer also waits for these.
void CallWithoutReply(GDBusConnection* bus, const char* method, GVariant* parameters) {
  g_dbus_connection_call(bus, kService, kPath, kManager, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

GVariant* TimerOnly() {
  const char* const units[] = {AlarmUnitFiles::kTimerUnit, nullptr};
  return g_variant_new_strv(units, -1);
}

std::string StrippedMessage(const GError* error) {
  const ErrorPointer stripped(g_error_copy(error));
  g_dbus_error_strip_remote_error(stripped.get());
  return stripped->message;
}

}  // namespace

ServiceManagerWakeTimer::ServiceManagerWakeTimer(std::filesystem::path program)
    : files_(std::move(program)), cancellable_(g_cancellable_new()) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &ServiceManagerWakeTimer::OnBusReady, this);
}

ServiceManagerWakeTimer::~ServiceManagerWakeTimer() {
  // The callbacks still due run later and see the cancellation before they look at this.
  g_cancellable_cancel(cancellable_.get());
  if (removal_due_ || (withdraw_due_ && !bus_)) {
    files_.Remove();
  }
  if (!bus_) {
    return;
  }
  g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  if (removal_due_) {
    CallWithoutReply(bus_.get(), "Reload", nullptr);
  }
  if (calls_made_) {
    // What was asked goes out before the process may end, unless the bus has stopped reading.
    FlushBeforeClose(bus_.get());
  }
}

void ServiceManagerWakeTimer::Arm(TimePoint start_at, const SystemStart& start_for) {
  ForgetRequest();
  not_held_ = false;
  wanted_ = Wanted{start_at, start_for};
  withdraw_due_ = false;
  removal_due_ = false;
  if (bus_) {
    Request();
  } else if (!bus_failure_.empty()) {
    not_held_ = true;
    report_ = Refused(bus_failure_);
  }
}

void ServiceManagerWakeTimer::Cancel() {
  ForgetRequest();
  wanted_.reset();
  not_held_ = true;
  // Also the timer of a clock that ended with its alarm on.
  if (!files_.Exist()) {
    return;
  }
  if (bus_) {
    Withdraw();
  } else if (!bus_failure_.empty()) {
    files_.Remove();
  } else {
    withdraw_due_ = true;
  }
}

std::optional<WakeTimer::Report> ServiceManagerWakeTimer::TakeReport() {
  std::optional<Report> report;
  report.swap(report_);
  return report;
}

void ServiceManagerWakeTimer::ForgetRequest() {
  ++generation_;
  job_.clear();
  ended_jobs_.clear();
  report_.reset();
}

void ServiceManagerWakeTimer::OnBusReady(GObject*, GAsyncResult* result, void* self) {
  GError* raw_error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &raw_error);
  const ErrorPointer error(raw_error);
  if (Cancelled(raw_error)) {
    return;
  }
  auto& timer = *static_cast<ServiceManagerWakeTimer*>(self);
  if (bus == nullptr) {
    timer.bus_failure_ = FormatUtf8(Tr(u"there is no session bus to reach the service manager: %s"),
                                    {std::string(raw_error->message)});
    if (timer.wanted_) {
      timer.report_ = Refused(timer.bus_failure_);
    } else if (std::exchange(timer.withdraw_due_, false)) {
      timer.files_.Remove();
    }
    return;
  }
  timer.bus_.reset(bus);
  timer.subscription_ = g_dbus_connection_signal_subscribe(
      bus, kService, kManager, "JobRemoved", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &ServiceManagerWakeTimer::OnSignal, self, nullptr);
  CallWithoutReply(bus, "Subscribe", nullptr);
  if (timer.wanted_) {
    timer.Request();
  } else if (std::exchange(timer.withdraw_due_, false)) {
    timer.Withdraw();
  }
}

void ServiceManagerWakeTimer::ShareTheSessionsDisplay() {
  GVariantBuilder assignments;
  g_variant_builder_init(&assignments, G_VARIANT_TYPE("as"));
  bool any = false;
  for (const char* name : kSessionVariables) {
    if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') {
      const std::string assignment = std::string(name) + "=" + value;
      g_variant_builder_add(&assignments, "s", assignment.c_str());
      any = true;
    }
  }
  if (!any) {
    g_variant_builder_clear(&assignments);
    return;
  }
  CallWithoutReply(bus_.get(), "SetEnvironment", g_variant_new("(as)", &assignments));
}

void ServiceManagerWakeTimer::Request() {
  calls_made_ = true;
  if (const std::optional<std::string> failure =
          files_.Write(wanted_->start_at, wanted_->start_for, wake_system_)) {
    not_held_ = true;
    report_ = Refused(FormatUtf8(Tr(u"the alarm's timer could not be written: %s"), {*failure}));
    return;
  }
  ShareTheSessionsDisplay();
  CallWithoutReply(bus_.get(), "Reload", nullptr);
  // Enabled, the timer is started again at each log-in, after a restart too.
  CallWithoutReply(bus_.get(), "EnableUnitFiles",
                   g_variant_new("(@asbb)", TimerOnly(), FALSE, TRUE));
  // A restart, not a start: a timer already running keeps the instant it was started with.
  auto* request = new PendingCall{this, generation_};
  g_dbus_connection_call(bus_.get(), kService, kPath, kManager, "RestartUnit",
                         g_variant_new("(ss)", AlarmUnitFiles::kTimerUnit, "replace"),
                         G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         cancellable_.get(), &ServiceManagerWakeTimer::OnStartReply, request);
}

void ServiceManagerWakeTimer::Withdraw() {
  calls_made_ = true;
  removal_due_ = true;
  CallWithoutReply(bus_.get(), "StopUnit",
                   g_variant_new("(ss)", AlarmUnitFiles::kTimerUnit, "replace"));
  // The manager finds the link to remove through the file: the files go once it has.
  auto* request = new PendingCall{this, generation_};
  g_dbus_connection_call(bus_.get(), kService, kPath, kManager, "DisableUnitFiles",
                         g_variant_new("(@asb)", TimerOnly(), FALSE), nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_.get(),
                         &ServiceManagerWakeTimer::OnDisableReply, request);
}

void ServiceManagerWakeTimer::OnDisableReply(GObject* source, GAsyncResult* result, void* request) {
  const std::unique_ptr<PendingCall> asked(static_cast<PendingCall*>(request));
  GError* raw_error = nullptr;
  const VariantPointer reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  const ErrorPointer error(raw_error);
  if (Cancelled(raw_error)) {
    return;
  }
  ServiceManagerWakeTimer& timer = *asked->owner;
  if (asked->generation != timer.generation_ || !timer.removal_due_) {
    return;
  }
  timer.removal_due_ = false;
  timer.files_.Remove();
  CallWithoutReply(timer.bus_.get(), "Reload", nullptr);
}

void ServiceManagerWakeTimer::OnStartReply(GObject* source, GAsyncResult* result, void* request) {
  const std::unique_ptr<PendingCall> asked(static_cast<PendingCall*>(request));
  GError* raw_error = nullptr;
  const VariantPointer reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
  const ErrorPointer error(raw_error);
  if (Cancelled(raw_error)) {
    return;
  }
  asked->owner->Started(asked->generation, reply.get(), raw_error);
}

void ServiceManagerWakeTimer::Started(std::uint64_t generation, GVariant* reply,
                                      const GError* error) {
  if (generation != generation_) {
    return;
  }
  if (reply == nullptr) {
    not_held_ = true;
    report_ = Refused(FormatUtf8(Tr(u"the service manager did not take the alarm's timer: %s"),
                                 {StrippedMessage(error)}));
    return;
  }
  const char* job = "";
  g_variant_get(reply, "(&o)", &job);
  if (const auto ended = ended_jobs_.find(job); ended != ended_jobs_.end()) {
    Decide(ended->second);
    return;
  }
  job_ = job;
}

void ServiceManagerWakeTimer::OnSignal(GDBusConnection*, const char*, const char*, const char*,
                                       const char*, GVariant* parameters, void* self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uoss)"))) {
    return;
  }
  const char* job = "";
  const char* unit = "";
  const char* result = "";
  g_variant_get(parameters, "(u&o&s&s)", nullptr, &job, &unit, &result);
  if (std::string(unit) == AlarmUnitFiles::kTimerUnit) {
    static_cast<ServiceManagerWakeTimer*>(self)->JobEnded(job, result);
  }
}

void ServiceManagerWakeTimer::JobEnded(const std::string& job, const std::string& result) {
  if (!wanted_ || report_) {
    return;
  }
  if (job == job_) {
    Decide(result);
  } else if (job_.empty()) {
    // Signals and replies are dispatched separately: keep it for the reply that may name it.
    ended_jobs_[job] = result;
  }
}

void ServiceManagerWakeTimer::Decide(const std::string& result) {
  job_.clear();
  ended_jobs_.clear();
  if (result == "done") {
    not_held_ = false;
    report_ = wake_system_
                  ? Report{.outcome = Outcome::kArmed, .reason = {}}
                  : Refused(TrUtf8(u"systemd lets a user's timers wake the computer from "
                                   "version 254 on; the clock is still started for its alarm "
                                   "while the computer is on"));
  } else if (wake_system_) {
    // Before 254 only the wake is refused: the same timer without it still starts the clock.
    wake_system_ = false;
    ForgetRequest();
    Request();
  } else {
    not_held_ = true;
    // TRANSLATORS: %s is the service manager's own word for the outcome, such as "failed".
    report_ = Refused(
        FormatUtf8(Tr(u"the service manager could not start the alarm's timer (%s)"), {result}));
  }
}

}  // namespace tockwell
