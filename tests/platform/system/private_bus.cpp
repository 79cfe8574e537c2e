/*
 * Starts child processes for the tests and ends them again: a dbus-daemon as the run's session
 * bus, and the fakes that take names on it. The bus has to be up first, because its address
 * reaches GLib and the fakes alike through DBUS_SESSION_BUS_ADDRESS. Each child speaks through the
 * first line of its standard output, the daemon with its address and a fake with "ready". CallFake
 * then questions a fake, and RunUntil turns the main loop until a condition holds.
 */
#include "tests/platform/system/private_bus.h"

#include <signal.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace tockwell::testing {
namespace {

// The daemon of the run's bus, for StoppedBus.
pid_t bus_daemon = 0;

// A helper outliving a crashed test would keep its name, and the next run would find it taken.
void DieWithParent(gpointer) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

GSubprocess* Launch(const std::vector<std::string>& argv) {
  // The pointers borrow the strings of argv, which have to stay unchanged until the spawn returns.
  std::vector<const char*> pointers;
  for (const auto& argument : argv) {
    pointers.push_back(argument.c_str());
  }
  // The spawn finds the end of the arguments by this null.
  pointers.push_back(nullptr);
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_set_child_setup(launcher, DieWithParent, nullptr, nullptr);
  GError* raw_error = nullptr;
  GSubprocess* process = g_subprocess_launcher_spawnv(launcher, pointers.data(), &raw_error);
  const ErrorPointer error(raw_error);
  g_object_unref(launcher);
  if (process == nullptr) {
    // GLib sets the error whenever it returns no process, so the message is there to read; the
    // error pointer above frees it at the end.
    ADD_FAILURE() << argv[0] << " did not start: " << raw_error->message;
  }
  return process;
}

// The first line the process prints; empty when it ends first.
std::string FirstLine(GSubprocess* process) {
  GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process));
  // Blocks until a whole line or the end of the output, so a child that dies early gives null here
  // and not a hang.
  char* line = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
  std::string text = line != nullptr ? line : "";
  g_free(line);
  g_object_unref(lines);
  return text;
}

void End(GSubprocess* process) {
  g_subprocess_send_signal(process, SIGTERM);
  // Waits for the exit, so the name is free for the next fake. A stopped process acts on SIGTERM
  // only once continued: the bus must be resumed before this.
  g_subprocess_wait(process, nullptr, nullptr);
  g_object_unref(process);
}

}  // namespace

void PrivateSessionBus::SetUp() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = runtime != nullptr ? runtime : "/tmp";
  daemon_ = Launch({"dbus-daemon", "--session", "--nofork", "--print-address=1",
                    "--address=unix:tmpdir=" + folder});
  ASSERT_NE(daemon_, nullptr);
  bus_daemon = static_cast<pid_t>(std::stoi(g_subprocess_get_identifier(daemon_)));
  const std::string address = FirstLine(daemon_);
  ASSERT_FALSE(address.empty()) << "dbus-daemon gave no address";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // Only after the address is set: GLib looks it up when it first connects.
  shared_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(shared_, nullptr);
}

void PrivateSessionBus::TearDown() {
  if (daemon_ == nullptr) {
    return;
  }
  // GLib ends a program whose shared connection the bus closes; this one ends its bus itself.
  if (shared_ != nullptr) {
    g_dbus_connection_set_exit_on_close(shared_, FALSE);
    g_dbus_connection_close_sync(shared_, nullptr, nullptr);
    g_object_unref(shared_);
    shared_ = nullptr;
  }
  End(daemon_);
  daemon_ = nullptr;
  bus_daemon = 0;
}

StoppedBus::StoppedBus() {
  // A pid of 0 would send the signal to this program's own process group, hence the check first.
  stopped_ = bus_daemon != 0 && ::kill(bus_daemon, SIGSTOP) == 0;
  EXPECT_TRUE(stopped_) << "the bus's daemon could not be stopped";
}

void StoppedBus::Resume() {
  // The exchange lets one caller through, so Resume on another thread and the destructor send one
  // SIGCONT between them.
  if (stopped_.exchange(false)) {
    ::kill(bus_daemon, SIGCONT);
  }
}

FakeService::FakeService(const std::string& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {std::string(TOCKWELL_TEST_SUPPORT_DIR) + "/" + script};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process_ = Launch(argv);
  ready_ = process_ != nullptr && FirstLine(process_) == "ready";
}

FakeService::~FakeService() {
  if (process_ != nullptr) {
    End(process_);
  }
}

VariantPointer CallFake(const char* name, const char* path, const char* interface,
                        const char* method) {
  // The same connection that the environment holds, with one more reference; the unref below drops
  // just that one.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GError* raw_error = nullptr;
  // Long enough for a loaded machine; the fake answers at once.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name, path, interface, method, nullptr, nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 10000, nullptr, &raw_error);
  const ErrorPointer error(raw_error);
  g_object_unref(bus);
  if (reply == nullptr) {
    ADD_FAILURE() << method << " on the fake failed: " << raw_error->message;
    return VariantPointer();
  }
  return VariantPointer(reply);
}

bool RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it gets its chance even with a limit of zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) {
      return false;
    }
    // Does not block, or a quiet bus would keep the limit from being noticed; it sleeps only when
    // nothing was waiting.
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

void RunFor(std::chrono::milliseconds span) {
  RunUntil([] { return false; }, span);
}

}  // namespace tockwell::testing
