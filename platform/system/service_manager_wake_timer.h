#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "clock/wake_timer.h"
#include "platform/glib/glib_pointers.h"
#include "platform/system/alarm_unit_files.h"

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GVariant GVariant;
typedef struct _GError GError;

namespace tockwell {

// A timer of the user's service manager (org.freedesktop.systemd1 on the session bus), kept as
// unit files in the user's unit folder and enabled, that starts the clock at the instant and
// wakes the computer where the manager may. Every call returns at once; the manager's answers
// arrive on the GLib main context of the thread that made this, which must be running.
//
// systemd before 254 takes a user's timer with WakeSystem=true and then fails its start; the
// timer is then written again without it, so that the clock is still started, and the refusal
// to wake is reported. The start's end is announced only to subscribers.
class ServiceManagerWakeTimer final : public WakeTimer {
 public:
  // The program that the timer's service starts.
  explicit ServiceManagerWakeTimer(std::filesystem::path program);
  // Leaves the timer with the manager; waits at most half a second for the calls already made
  // to be written to the bus.
  ~ServiceManagerWakeTimer() override;
  ServiceManagerWakeTimer(const ServiceManagerWakeTimer&) = delete;
  ServiceManagerWakeTimer& operator=(const ServiceManagerWakeTimer&) = delete;

  void Arm(TimePoint start_at, const SystemStart& start_for) override;
  void Cancel() override;
  std::optional<Report> TakeReport() override;
  // Until the manager answers, the files written are taken to hold.
  bool OutlivesTheClock() const override { return !not_held_; }

 private:
  static void OnBusReady(GObject* source, GAsyncResult* result, void* self);
  static void OnStartReply(GObject* source, GAsyncResult* result, void* request);
  static void OnDisableReply(GObject* source, GAsyncResult* result, void* request);
  static void OnSignal(GDBusConnection* connection, const char* sender, const char* path,
                       const char* interface, const char* signal, GVariant* parameters, void* self);

  void Request();
  void Withdraw();
  void Started(std::uint64_t generation, GVariant* reply, const GError* error);
  void JobEnded(const std::string& job, const std::string& result);
  void Decide(const std::string& result);
  void ForgetRequest();
  void ShareTheSessionsDisplay();

  AlarmUnitFiles files_;
  GObjectPointer<GCancellable> cancellable_;
  GObjectPointer<GDBusConnection> bus_;
  unsigned subscription_ = 0;
  struct Wanted {
    TimePoint start_at = 0;
    SystemStart start_for;
  };
  // What Arm asked for, until Cancel.
  std::optional<Wanted> wanted_;
  // Tells the answers to the latest request from those to earlier ones.
  std::uint64_t generation_ = 0;
  // Cleared for good once the manager has refused to let the timer wake the computer.
  bool wake_system_ = true;
  // The start job of the latest request, once the manager has named it.
  std::string job_;
  // Jobs that ended before the reply that names them was handled.
  std::map<std::string, std::string> ended_jobs_;
  bool withdraw_due_ = false;
  // Files left to remove once the manager has let go of the timer.
  bool removal_due_ = false;
  // Why no bus could be had; empty while one may come.
  std::string bus_failure_;
  bool calls_made_ = false;
  bool not_held_ = false;
  std::optional<Report> report_;
};

}  // namespace tockwell
