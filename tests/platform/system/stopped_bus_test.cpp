#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/running_program.h"
#include "platform/system/screen_saver_hold.h"
#include "platform/system/service_manager_wake_timer.h"
#include "tests/platform/system/private_bus.h"
#include "tests/support/alarm_start.h"
#include "tests/support/temp_config_dir.h"

namespace tockwell {
namespace {

using testing::AlarmRingAfter;
using testing::ArmAlarm;

using testing::CallFake;
using testing::FakeService;
using testing::RunUntil;
using testing::StoppedBus;

// How many entries the fake's test method lists: timers loaded, inhibitions held.
std::size_t Listed(const char* name, const char* path, const char* interface, const char* method) {
  const VariantPointer reply = CallFake(name, path, interface, method);
  if (!reply) {
    return 0;
  }
  const VariantPointer list(g_variant_get_child_value(reply.get(), 0));
  return g_variant_n_children(list.get());
}

// Signals that the stopped daemon does not read, more than the socket holds: whatever this
// program sends next waits in its connection's queue.
void FillTheOutgoingQueue() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  const GObjectPointer<GDBusConnection> owned(bus);
  const std::vector<guchar> bytes(1 << 20);
  for (int message = 0; message < 4; ++message) {
    g_dbus_connection_emit_signal(
        bus, nullptr, "/org/tockwell/Test", "org.tockwell.Test", "Filler",
        g_variant_new(
            "(@ay)", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1)),
        nullptr);
  }
}

// A request that holds something of the system's when it closes: a wake timer armed, the screen
// saver inhibited. Its close sends the stop or the release and waits for it to be written, which
// on a bus that stopped reading could be for ever, and the program's save and exit with it.
TEST(StoppedBusTest, ClosingARequestDoesNotWaitForTheBusAndItsLastCallGoesOutWhenTheBusWakes) {
  const testing::TempConfigDir config;
  struct Row {
    const char* name;
    const char* fake;
    // Makes the request and has it hold something, the fake's answer included.
    std::function<std::shared_ptr<void>()> hold;
    // Whether the fake holds nothing for it any more.
    std::function<bool()> released;
  };
  const Row rows[] = {
      {"wake timer", "fake_service_manager.py",
       [] {
         // Its close keeps the timer: the last call is the removal of one switched off.
         auto timer = std::shared_ptr<ServiceManagerWakeTimer>(
             new ServiceManagerWakeTimer(RunningProgramPath()), [](ServiceManagerWakeTimer* t) {
               t->Cancel();
               delete t;
             });
         ArmAlarm(*timer, 1'800'000'000);
         std::optional<WakeTimer::Report> report;
         EXPECT_TRUE(RunUntil([&] { return (report = timer->TakeReport()).has_value(); }));
         EXPECT_TRUE(report && report->outcome == WakeTimer::Outcome::kArmed);
         return std::shared_ptr<void>(timer);
       },
       [] {
         return Listed("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                       "org.tockwell.TestServiceManager", "Timers") == 0;
       }},
      {"screen-saver hold", "fake_screen_saver.py",
       [] {
         auto hold = std::make_shared<ScreenSaverHold>();
         hold->Hold(AwakeHold::Level::kSystemAndDisplay);
         EXPECT_TRUE(RunUntil([] {
           return Listed("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.tockwell.TestScreenSaver", "Inhibitions") == 1;
         }));
         // The grant came before the fake's list, and its answer waits in the main context.
         while (g_main_context_iteration(nullptr, FALSE)) {
         }
         return std::shared_ptr<void>(hold);
       },
       [] {
         return Listed("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                       "org.tockwell.TestScreenSaver", "Inhibitions") == 0;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FakeService fake(row.fake);
    ASSERT_TRUE(fake.ready()) << row.fake << " did not start";
    std::shared_ptr<void> request = row.hold();

    StoppedBus stopped;
    FillTheOutgoingQueue();
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    bool woken_for_the_close = false;
    // Wakes the bus if the close has not returned by then, so that a close that waits for it
    // fails the test instead of hanging it. Far beyond the close's own bound, for a busy machine.
    std::thread watch([&] {
      std::unique_lock lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return closed; })) {
        woken_for_the_close = true;
        stopped.Resume();
      }
    });
    request.reset();
    {
      const std::lock_guard lock(mutex);
      closed = true;
    }
    changed.notify_all();
    watch.join();
    EXPECT_FALSE(woken_for_the_close) << "the close waited for the stopped bus";

    stopped.Resume();
    // The queue drains in milliseconds once the bus reads again; the bound is for a busy machine.
    EXPECT_TRUE(RunUntil(row.released)) << "the last call was lost";
  }
}

}  // namespace
}  // namespace tockwell
