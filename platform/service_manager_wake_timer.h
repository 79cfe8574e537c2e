#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "glib_pointers.h"
#include "wake_timer.h"

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GVariant GVariant;
typedef struct _GError GError;

namespace tockwell {

// A transient timer of the user's service manager (org.freedesktop.systemd1 on the session bus)
// with WakeSystem=true, which starts a service that does nothing: the timer is there to wake the
// computer, the clock itself rings. Every call returns at once; the manager's answers arrive on
// the GLib main context of the thread that made this, which must be running (the window's).
//
// The manager takes the timer before it tries to start it, so a refusal (systemd before 254
// cannot give a user's timer the right to wake the computer) comes as the end of the start job,
// which the manager announces only to subscribers.
class ServiceManagerWakeTimer final : public WakeTimer {
 public:
  static constexpr const char* kTimerUnit = "tockwell-wake.timer";
  static constexpr const char* kServiceUnit = "tockwell-wake.service";

  ServiceManagerWakeTimer();
  // Stops the timer that this object started, waiting at most half a second for the stop to be
  // written to the bus.
  ~ServiceManagerWakeTimer() override;
  ServiceManagerWakeTimer(const ServiceManagerWakeTimer&) = delete;
  ServiceManagerWakeTimer& operator=(const ServiceManagerWakeTimer&) = delete;

  void Arm(TimePoint wake_at) override;
  void Cancel() override;
  std::optional<Report> TakeReport() override;
  // The transient timer is stopped with this object.
  bool OutlivesTheClock() const override { return false; }

  // The calendar event for one instant, in UTC: exact across daylight-saving changes and
  // whatever zone the manager runs in.
  static std::string CalendarEvent(TimePoint instant);

 private:
  static void OnBusReady(GObject* source, GAsyncResult* result, void* self);
  static void OnStartReply(GObject* source, GAsyncResult* result, void* request);
  static void OnSignal(GDBusConnection* connection, const char* sender, const char* path,
                       const char* interface, const char* signal, GVariant* parameters, void* self);
  static int OnRetry(void* self);

  void Request();
  void StopUnits();
  void Started(std::uint64_t generation, GVariant* reply, const GError* error);
  void JobEnded(const std::string& job, const std::string& result);
  void Decide(const std::string& result);
  void ForgetRequest();
  void RemoveRetry();

  GObjectPointer<GCancellable> cancellable_;
  GObjectPointer<GDBusConnection> bus_;
  unsigned subscription_ = 0;
  unsigned retry_source_ = 0;
  // What Arm asked for, until Cancel.
  std::optional<TimePoint> wanted_;
  // Tells the answers to the latest request from those to earlier ones.
  std::uint64_t generation_ = 0;
  int attempts_ = 0;
  // The start job of the latest request, once the manager has named it.
  std::string job_;
  // Jobs that ended before the reply that names them was handled.
  std::map<std::string, std::string> ended_jobs_;
  bool stop_due_ = false;
  // Why no bus could be had; empty while one may come.
  std::string bus_failure_;
  bool requested_ = false;
  std::optional<Report> report_;
};

}  // namespace tockwell
