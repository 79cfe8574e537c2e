#include "service_manager_wake_timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "private_bus.h"
#include "text.h"
#include "time_zone_guard.h"

namespace tockwell {
namespace {

using testing::CallFake;
using testing::FakeService;
using testing::RunFor;
using testing::RunUntil;

constexpr const char* kManagerName = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kTestInterface = "org.tockwell.TestServiceManager";

struct Call {
  std::string method;
  VariantPointer parameters;
};

struct LiveTimer {
  std::string name;
  std::string state;
  std::string calendar;
  friend bool operator==(const LiveTimer&, const LiveTimer&) = default;
};

std::ostream& operator<<(std::ostream& out, const LiveTimer& timer) {
  return out << timer.name << " " << timer.state << " " << timer.calendar;
}

std::vector<Call> ManagerCalls() {
  std::vector<Call> calls;
  const VariantPointer reply = CallFake(kManagerName, kManagerPath, kTestInterface, "Calls");
  if (!reply) {
    return calls;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(reply.get(), "(a(sv))", &iter);
  const char* method = nullptr;
  GVariant* parameters = nullptr;
  while (g_variant_iter_next(iter, "(&sv)", &method, &parameters)) {
    calls.push_back({method, VariantPointer(parameters)});
  }
  g_variant_iter_free(iter);
  return calls;
}

std::vector<LiveTimer> LiveTimers() {
  std::vector<LiveTimer> timers;
  const VariantPointer reply = CallFake(kManagerName, kManagerPath, kTestInterface, "Timers");
  if (!reply) {
    return timers;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(reply.get(), "(a(sss))", &iter);
  const char *name = nullptr, *state = nullptr, *calendar = nullptr;
  while (g_variant_iter_next(iter, "(&s&s&s)", &name, &state, &calendar)) {
    timers.push_back({name, state, calendar});
  }
  g_variant_iter_free(iter);
  return timers;
}

std::vector<std::string> Methods(const std::vector<Call>& calls) {
  std::vector<std::string> methods;
  for (const auto& call : calls) {
    std::string method = call.method;
    if (method == "StopUnit" || method == "StartTransientUnit") {
      const char* unit = nullptr;
      g_variant_get_child(call.parameters.get(), 0, "&s", &unit);
      method += std::string(" ") + unit;
    }
    methods.push_back(method);
  }
  return methods;
}

// Seconds since the epoch of a UTC date and time.
TimePoint Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return timegm(&fields);
}

// The answers come in milliseconds; the bound is for a sanitized build on a busy machine.
std::optional<WakeTimer::Report> AwaitReport(WakeTimer& timer) {
  std::optional<WakeTimer::Report> report;
  RunUntil([&] { return (report = timer.TakeReport()).has_value(); });
  return report;
}

class ServiceManagerWakeTimerTest : public ::testing::Test {
 protected:
  void StartManager(const std::vector<std::string>& arguments = {}) {
    manager_.emplace("fake_service_manager.py", arguments);
    ASSERT_TRUE(manager_->ready()) << "the fake service manager did not start";
  }
  // After the answer that the last call was taken, the manager may still be collecting units.
  bool TimersBecome(const std::vector<LiveTimer>& expected) {
    std::vector<LiveTimer> timers;
    const bool became = RunUntil([&] { return (timers = LiveTimers()) == expected; });
    EXPECT_TRUE(became) << "timers left: " << ::testing::PrintToString(timers);
    return became;
  }

  std::optional<FakeService> manager_;
};

TEST_F(ServiceManagerWakeTimerTest, AsksForATimerThatWakesTheComputerAndStartsNothing) {
  StartManager();
  ServiceManagerWakeTimer timer;
  timer.Arm(Utc(2026, 12, 14, 6, 59, 0));
  const auto report = AwaitReport(timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed);
  EXPECT_TRUE(report->reason.empty());

  const std::vector<Call> calls = ManagerCalls();
  // Subscribed first: the manager tells how the start went only to subscribers.
  EXPECT_EQ(Methods(calls), (std::vector<std::string>{"Subscribe", "StopUnit tockwell-wake.timer",
                                                      "StopUnit tockwell-wake.service",
                                                      "StartTransientUnit tockwell-wake.timer"}));
  ASSERT_EQ(calls.size(), 4u);
  GVariant* start = calls[3].parameters.get();
  const VariantPointer timer_properties(g_variant_get_child_value(start, 2));
  const VariantPointer aux(g_variant_get_child_value(start, 3));

  gboolean wake = FALSE;
  guint64 accuracy = 0;
  GVariantDict properties;
  g_variant_dict_init(&properties, nullptr);
  GVariantIter iter;
  g_variant_iter_init(&iter, timer_properties.get());
  const char* key = nullptr;
  GVariant* value = nullptr;
  while (g_variant_iter_next(&iter, "(&sv)", &key, &value)) {
    g_variant_dict_insert_value(&properties, key, value);
    g_variant_unref(value);
  }
  EXPECT_TRUE(g_variant_dict_lookup(&properties, "WakeSystem", "b", &wake));
  EXPECT_TRUE(wake);
  EXPECT_TRUE(g_variant_dict_lookup(&properties, "AccuracyUSec", "t", &accuracy));
  // To the second: the manager's own accuracy is a minute, and the wake comes a minute early.
  EXPECT_EQ(accuracy, 1000000u);
  g_variant_dict_clear(&properties);

  // One service beside it, of the timer's name, that runs a program that does nothing.
  ASSERT_EQ(g_variant_n_children(aux.get()), 1u);
  const char* service = nullptr;
  GVariantIter* service_properties = nullptr;
  g_variant_get_child(aux.get(), 0, "(&sa(sv))", &service, &service_properties);
  EXPECT_STREQ(service, "tockwell-wake.service");
  std::string exec;
  while (g_variant_iter_next(service_properties, "(&sv)", &key, &value)) {
    if (std::string(key) == "ExecStart") {
      char* printed = g_variant_print(value, FALSE);
      exec = printed;
      g_free(printed);
    }
    g_variant_unref(value);
  }
  g_variant_iter_free(service_properties);
  EXPECT_EQ(exec, "[('/bin/true', ['/bin/true'], false)]");

  TimersBecome({{"tockwell-wake.timer", "active", "2026-12-14 06:59:00 UTC"}});
}

// The manager's own parser (systemd-analyze) reads the timer's one OnCalendar event back in the
// zone of the test, from a day before: the wake lands on the instant, in a fold too, where a
// local time would name the first of two.
TEST_F(ServiceManagerWakeTimerTest, CalendarEventIsTheInstantInAnyZone) {
  struct Row {
    const char* name;
    const char* zone;
    TimePoint wake_at;
    const char* local_elapse;
  };
  const Row rows[] = {
      {"winter day, Prague", "Europe/Prague", Utc(2026, 12, 14, 6, 59, 0),
       "Mon 2026-12-14 07:59:00 CET"},
      {"last minute before spring forward, Prague", "Europe/Prague", Utc(2027, 3, 28, 0, 59, 0),
       "Sun 2027-03-28 01:59:00 CET"},
      {"first minute after spring forward, Prague", "Europe/Prague", Utc(2027, 3, 28, 1, 0, 0),
       "Sun 2027-03-28 03:00:00 CEST"},
      {"first of the doubled hour, Prague", "Europe/Prague", Utc(2027, 10, 31, 0, 29, 0),
       "Sun 2027-10-31 02:29:00 CEST"},
      {"second of the doubled hour, Prague", "Europe/Prague", Utc(2027, 10, 31, 1, 29, 0),
       "Sun 2027-10-31 02:29:00 CET"},
      {"second of the doubled hour, New York", "America/New_York", Utc(2027, 11, 7, 6, 29, 0),
       "Sun 2027-11-07 01:29:00 EST"},
      {"second of the doubled half hour, Lord Howe", "Australia/Lord_Howe",
       Utc(2027, 4, 3, 15, 29, 0), "Sun 2027-04-04 01:59:00 +1030"},
  };
  StartManager();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const tockwell::testing::TimeZoneGuard zone(row.zone);
    {
      ServiceManagerWakeTimer timer;
      timer.Arm(row.wake_at);
      const auto report = AwaitReport(timer);
      ASSERT_TRUE(report);
      ASSERT_EQ(report->outcome, WakeTimer::Outcome::kArmed);
    }
    const std::vector<Call> calls = ManagerCalls();
    ASSERT_FALSE(calls.empty());
    const Call& start = [&]() -> const Call& {
      for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->method == "StartTransientUnit") {
          return *it;
        }
      }
      return calls.back();
    }();
    ASSERT_EQ(start.method, "StartTransientUnit");
    const VariantPointer properties(g_variant_get_child_value(start.parameters.get(), 2));
    std::string calendar_event;
    GVariantIter iter;
    g_variant_iter_init(&iter, properties.get());
    const char* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(&iter, "(&sv)", &key, &value)) {
      const char* kind = nullptr;
      const char* event = nullptr;
      if (std::string(key) == "TimersCalendar" && g_variant_n_children(value) == 1) {
        g_variant_get_child(value, 0, "(&s&s)", &kind, &event);
        if (std::string(kind) == "OnCalendar") {
          calendar_event = event;
        }
      }
      g_variant_unref(value);
    }
    const std::string base = "--base-time=@" + std::to_string(row.wake_at - 86400);
    const char* argv[] = {"systemd-analyze", "calendar", base.c_str(), calendar_event.c_str(),
                          nullptr};
    char* output = nullptr;
    gint status = -1;
    ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                             nullptr, nullptr, &output, nullptr, &status, nullptr));
    const std::string analysed = output;
    g_free(output);
    EXPECT_NE(analysed.find(std::string("Next elapse: ") + row.local_elapse), std::string::npos)
        << calendar_event << " read as:\n"
        << analysed;
  }
}

TEST_F(ServiceManagerWakeTimerTest, ArmingAgainReplacesTheTimer) {
  StartManager();
  ServiceManagerWakeTimer timer;
  timer.Arm(Utc(2026, 12, 14, 6, 59, 0));
  ASSERT_TRUE(AwaitReport(timer));
  // The old unit is still loaded for a moment after its stop: the new start waits for the name.
  timer.Arm(Utc(2026, 12, 15, 5, 29, 0));
  auto report = AwaitReport(timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed) << ToUtf8(report->reason).value_or("");
  TimersBecome({{"tockwell-wake.timer", "active", "2026-12-15 05:29:00 UTC"}});

  // Three changes before any answer: the last one counts, and it is reported once.
  timer.Arm(Utc(2026, 12, 16, 5, 29, 0));
  timer.Arm(Utc(2026, 12, 17, 5, 29, 0));
  timer.Arm(Utc(2026, 12, 18, 5, 29, 0));
  report = AwaitReport(timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed) << ToUtf8(report->reason).value_or("");
  TimersBecome({{"tockwell-wake.timer", "active", "2026-12-18 05:29:00 UTC"}});
  RunFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(timer.TakeReport());
}

TEST_F(ServiceManagerWakeTimerTest, CancelAndClosingStopTheTimer) {
  StartManager();
  {
    ServiceManagerWakeTimer timer;
    timer.Arm(Utc(2026, 12, 14, 6, 59, 0));
    ASSERT_TRUE(AwaitReport(timer));
    timer.Cancel();
    TimersBecome({});
    timer.Cancel();

    timer.Arm(Utc(2026, 12, 15, 6, 59, 0));
    ASSERT_TRUE(AwaitReport(timer));
    TimersBecome({{"tockwell-wake.timer", "active", "2026-12-15 06:59:00 UTC"}});
  }
  TimersBecome({});

  // Cancelled before the bus was there, and before the manager answered an arm.
  ServiceManagerWakeTimer timer;
  timer.Arm(Utc(2026, 12, 16, 6, 59, 0));
  timer.Cancel();
  RunFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(timer.TakeReport());
  TimersBecome({});
}

TEST_F(ServiceManagerWakeTimerTest, RefusalLikeSystemd252IsReportedOncePerArm) {
  StartManager({"--refuse-wake"});
  ServiceManagerWakeTimer timer;
  for (const TimePoint wake_at : {Utc(2026, 12, 14, 6, 59, 0), Utc(2026, 12, 15, 6, 59, 0)}) {
    timer.Arm(wake_at);
    const auto report = AwaitReport(timer);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
    // The failed timer went away, so the second arm is refused for the same reason and not for
    // a name still taken.
    EXPECT_EQ(ToUtf8(report->reason).value_or(""),
              "the service manager could not start the wake-up timer (failed); systemd lets a "
              "user's timers wake the computer from version 254 on");
    RunFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(timer.TakeReport());
  }
  TimersBecome({});
}

TEST(ServiceManagerWakeTimerWithoutManager, IsRefusedWithTheBusReason) {
  ServiceManagerWakeTimer timer;
  timer.Arm(1'800'000'000);
  const auto report = AwaitReport(timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
  const std::string reason = ToUtf8(report->reason).value_or("");
  EXPECT_EQ(reason.rfind("the service manager did not take the wake-up timer: ", 0), 0u) << reason;
  EXPECT_NE(reason.find("org.freedesktop.systemd1"), std::string::npos) << reason;
}

}  // namespace
}  // namespace tockwell
