#include "service_manager_wake_timer.h"

#include <gio/gio.h>

#include <chrono>
#include <ctime>

#include "bus_flush.h"
#include "text.h"

namespace tockwell {
namespace {

constexpr const char* kService = "org.freedesktop.systemd1";
constexpr const char* kPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnitExists = "org.freedesktop.systemd1.UnitExists";
constexpr guint64 kAccuracyUsec = 1000000;
// A stopped unit leaves the manager only when it next idles, so a start right after the stop
// can find the old one still there; a few tries spread over a second ride that out.
constexpr int kStartAttempts = 10;
constexpr guint kRetryPauseMs = 100;

struct StartRequest {
  ServiceManagerWakeTimer* owner;
  std::uint64_t generation;
};

bool Cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

WakeTimer::Report Refused(const std::string& reason) {
  return {.outcome = WakeTimer::Outcome::kRefused, .reason = FromUtf8(reason)};
}

// Fire and forget: the manager acts on it whether or not anyone waits for the answer.
void CallWithoutReply(GDBusConnection* bus, const char* method, GVariant* parameters) {
  g_dbus_connection_call(bus, kService, kPath, kManager, method, parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
}

// Neither unit stays behind once it has stopped or failed, so the name is free again.
void AddCollectMode(GVariantBuilder* properties) {
  g_variant_builder_add(properties, "(sv)", "CollectMode",
                        g_variant_new_string("inactive-or-failed"));
}

GVariant* StartParameters(TimePoint wake_at) {
  GVariantBuilder timer;
  g_variant_builder_init(&timer, G_VARIANT_TYPE("a(sv)"));
  g_variant_builder_add(&timer, "(sv)", "Description",
                        g_variant_new_string("Wakes the computer for Tockwell's alarm"));
  const std::string calendar = ServiceManagerWakeTimer::CalendarEvent(wake_at);
  GVariantBuilder calendars;
  g_variant_builder_init(&calendars, G_VARIANT_TYPE("a(ss)"));
  g_variant_builder_add(&calendars, "(ss)", "OnCalendar", calendar.c_str());
  g_variant_builder_add(&timer, "(sv)", "TimersCalendar", g_variant_builder_end(&calendars));
  g_variant_builder_add(&timer, "(sv)", "WakeSystem", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&timer, "(sv)", "AccuracyUSec", g_variant_new_uint64(kAccuracyUsec));
  g_variant_builder_add(&timer, "(sv)", "RemainAfterElapse", g_variant_new_boolean(FALSE));
  AddCollectMode(&timer);

  GVariantBuilder service;
  g_variant_builder_init(&service, G_VARIANT_TYPE("a(sv)"));
  g_variant_builder_add(&service, "(sv)", "Description",
                        g_variant_new_string("Tockwell's wake-up: the clock rings, not this"));
  const char* const command[] = {"/bin/true", nullptr};
  GVariantBuilder exec;
  g_variant_builder_init(&exec, G_VARIANT_TYPE("a(sasb)"));
  g_variant_builder_add(&exec, "(s^asb)", command[0], command, FALSE);
  g_variant_builder_add(&service, "(sv)", "ExecStart", g_variant_builder_end(&exec));
  AddCollectMode(&service);

  GVariantBuilder aux;
  g_variant_builder_init(&aux, G_VARIANT_TYPE("a(sa(sv))"));
  g_variant_builder_add(&aux, "(sa(sv))", ServiceManagerWakeTimer::kServiceUnit, &service);
  return g_variant_new("(ssa(sv)a(sa(sv)))", ServiceManagerWakeTimer::kTimerUnit, "replace", &timer,
                       &aux);
}

}  // namespace

std::string ServiceManagerWakeTimer::CalendarEvent(TimePoint instant) {
  const std::time_t seconds = static_cast<std::time_t>(instant);
  std::tm utc{};
  if (gmtime_r(&seconds, &utc) == nullptr) {
    return {};
  }
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

ServiceManagerWakeTimer::ServiceManagerWakeTimer() : cancellable_(g_cancellable_new()) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &ServiceManagerWakeTimer::OnBusReady, this);
}

ServiceManagerWakeTimer::~ServiceManagerWakeTimer() {
  RemoveRetry();
  // The callbacks still due run later and see the cancellation before they look at this.
  g_cancellable_cancel(cancellable_.get());
  if (!bus_) {
    return;
  }
  g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  if (requested_) {
    StopUnits();
    // The stop goes out before the process may end, unless the bus has stopped reading.
    FlushBeforeClose(bus_.get());
  }
}

void ServiceManagerWakeTimer::Arm(TimePoint wake_at) {
  ForgetRequest();
  wanted_ = wake_at;
  if (bus_) {
    Request();
  } else if (!bus_failure_.empty()) {
    report_ = Refused(bus_failure_);
  }
}

void ServiceManagerWakeTimer::Cancel() {
  ForgetRequest();
  wanted_.reset();
  // Also a timer left by a clock that ended without stopping it.
  if (bus_) {
    StopUnits();
  } else {
    stop_due_ = true;
  }
}

std::optional<WakeTimer::Report> ServiceManagerWakeTimer::TakeReport() {
  std::optional<Report> report;
  report.swap(report_);
  return report;
}

void ServiceManagerWakeTimer::ForgetRequest() {
  ++generation_;
  attempts_ = 0;
  job_.clear();
  ended_jobs_.clear();
  report_.reset();
  RemoveRetry();
}

void ServiceManagerWakeTimer::RemoveRetry() {
  if (retry_source_ == 0) {
    return;
  }
  GSource* pause =
      g_main_context_find_source_by_id(g_main_context_get_thread_default(), retry_source_);
  if (pause != nullptr) {
    g_source_destroy(pause);
  }
  retry_source_ = 0;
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
    timer.bus_failure_ =
        std::string("there is no session bus to reach the service manager: ") + raw_error->message;
    if (timer.wanted_) {
      timer.report_ = Refused(timer.bus_failure_);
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
  } else if (timer.stop_due_) {
    timer.StopUnits();
  }
  timer.stop_due_ = false;
}

void ServiceManagerWakeTimer::StopUnits() {
  CallWithoutReply(bus_.get(), "StopUnit", g_variant_new("(ss)", kTimerUnit, "replace"));
  CallWithoutReply(bus_.get(), "StopUnit", g_variant_new("(ss)", kServiceUnit, "replace"));
}

void ServiceManagerWakeTimer::Request() {
  requested_ = true;
  ++attempts_;
  // A timer under the same name, from an earlier request or an earlier clock, gives way.
  StopUnits();
  auto* request = new StartRequest{this, generation_};
  g_dbus_connection_call(bus_.get(), kService, kPath, kManager, "StartTransientUnit",
                         StartParameters(*wanted_), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_.get(),
                         &ServiceManagerWakeTimer::OnStartReply, request);
}

void ServiceManagerWakeTimer::OnStartReply(GObject* source, GAsyncResult* result, void* request) {
  const std::unique_ptr<StartRequest> asked(static_cast<StartRequest*>(request));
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
    char* remote = g_dbus_error_get_remote_error(error);
    const bool exists = remote != nullptr && std::string(remote) == kUnitExists;
    g_free(remote);
    if (exists && attempts_ < kStartAttempts) {
      GSource* pause = g_timeout_source_new(kRetryPauseMs);
      g_source_set_callback(pause, &ServiceManagerWakeTimer::OnRetry, this, nullptr);
      retry_source_ = g_source_attach(pause, g_main_context_get_thread_default());
      g_source_unref(pause);
      return;
    }
    const ErrorPointer stripped(g_error_copy(error));
    g_dbus_error_strip_remote_error(stripped.get());
    report_ = Refused(std::string("the service manager did not take the wake-up timer: ") +
                      stripped->message);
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

int ServiceManagerWakeTimer::OnRetry(void* self) {
  auto& timer = *static_cast<ServiceManagerWakeTimer*>(self);
  timer.retry_source_ = 0;
  if (timer.wanted_ && timer.bus_) {
    timer.Request();
  }
  return G_SOURCE_REMOVE;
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
  if (std::string(unit) == kTimerUnit) {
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
    report_ = Report{.outcome = Outcome::kArmed, .reason = {}};
  } else {
    report_ = Refused("the service manager could not start the wake-up timer (" + result +
                      "); systemd lets a user's timers wake the computer from version 254 on");
  }
}

}  // namespace tockwell
