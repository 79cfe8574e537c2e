#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/glib/glib_pointers.h"

namespace tockwell::testing {

// A session bus of this test program's own, for its whole run: the names the fakes take and
// the calls they record are never shared with another test running beside it. Installed as a
// GoogleTest environment before any test touches the bus. It holds GLib's shared connection
// throughout, as the program's own single-instance object does, so that every request of the
// run goes out on one connection: a fake sees them in order and knows them by one sender.
class PrivateSessionBus final : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

 private:
  GSubprocess* daemon_ = nullptr;
  GDBusConnection* shared_ = nullptr;
};

// The session bus's daemon stopped (SIGSTOP) until Resume or the end of the object: it reads
// nothing more, as a bus that stopped answering.
class StoppedBus {
 public:
  StoppedBus();
  ~StoppedBus() { Resume(); }
  StoppedBus(const StoppedBus&) = delete;
  StoppedBus& operator=(const StoppedBus&) = delete;

  // From any thread; once is enough.
  void Resume();

 private:
  std::atomic<bool> stopped_{false};
};

// A fake desktop service from tests/support, running until the object goes; it dies with the
// test program too.
class FakeService {
 public:
  // Waits for its "ready": it owns its name on the bus.
  FakeService(const std::string& script, const std::vector<std::string>& arguments = {});
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  bool ready() const { return ready_; }

 private:
  GSubprocess* process_ = nullptr;
  bool ready_ = false;
};

// A method of a fake's test interface, called on this program's shared bus connection: it
// arrives after every call this program made before it. Null, with a failure, when it fails.
VariantPointer CallFake(const char* name, const char* path, const char* interface,
                        const char* method);

// Runs the thread's GLib main context, where the requests' answers arrive, until the condition
// holds; false when it still does not after the limit.
bool RunUntil(const std::function<bool()>& condition,
              std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the main context for a while, for what should not happen.
void RunFor(std::chrono::milliseconds span);

}  // namespace tockwell::testing
