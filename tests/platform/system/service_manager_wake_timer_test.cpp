/*
 * Tests the timer by which systemd wakes the computer and starts the clock for its alarm.
 * ServiceManagerWakeTimer writes the unit files and asks the manager over D-Bus to load, enable
 * and restart them; here a fake manager on the private bus answers, and its test interface tells
 * which calls came and which timers live. Answers arrive only while the main loop runs, so each
 * arm is followed by AwaitReport or RunUntil. AlarmUnitFiles is also tried alone, with the real
 * systemd-analyze as judge of the files it writes.
 */
#include "platform/system/service_manager_wake_timer.h"
#include "tests/support/file_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/system/running_program.h"
#include "tests/platform/system/private_bus.h"
#include "tests/support/alarm_start.h"
#include "tests/support/temp_config_dir.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell {
namespace {

using testing::AlarmRingAfter;
using testing::ArmAlarm;

using testing::CallFake;
using testing::FakeService;
using testing::RunFor;
using testing::RunUntil;

constexpr const char* kManagerName = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kTestInterface = "org.tockwell.TestServiceManager";

// One recorded call. The parameters hold a reference of their own, so they can be read after the
// reply they came in is gone.
struct Call {
  std::string method;
  VariantPointer parameters;
};

// A timer as the fake manager lists it: the unit's name, its state and the calendar event it waits
// for.
struct LiveTimer {
  std::string name;
  std::string state;
  std::string calendar;
  friend bool operator==(const LiveTimer&, const LiveTimer&) = default;
};

// Lets a failed comparison print the timers as words.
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
    // The pointer takes over the reference that the iterator hands out, so there is no unref here.
    // This needs g_variant_iter_next; g_variant_iter_loop would release the parameters itself on
    // the next round.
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
    // The three strings point into the reply, so they are copied into the entry before it is
    // freed.
    timers.push_back({name, state, calendar});
  }
  g_variant_iter_free(iter);
  return timers;
}

// Turns each call into a line that a test can compare, such as "RestartUnit tockwell-alarm.timer"
// or "EnableUnitFiles tockwell-alarm.timer". Calls of other methods are given by name alone, so a
// comparison of these lines says nothing about their parameters.
std::vector<std::string> Methods(const std::vector<Call>& calls) {
  std::vector<std::string> methods;
  for (const auto& call : calls) {
    std::string method = call.method;
    if (method == "StopUnit" || method == "RestartUnit") {
      const char* unit = nullptr;
      g_variant_get_child(call.parameters.get(), 0, "&s", &unit);
      method += std::string(" ") + unit;
    }
    if (method == "EnableUnitFiles" || method == "DisableUnitFiles") {
      // The first parameter is an array of file names. The child comes with a new reference, which
      // the pointer releases.
      const VariantPointer files(g_variant_get_child_value(call.parameters.get(), 0));
      for (gsize i = 0; i < g_variant_n_children(files.get()); ++i) {
        const char* file = nullptr;
        g_variant_get_child(files.get(), i, "&s", &file);
        method += std::string(" ") + file;
      }
    }
    methods.push_back(method);
  }
  return methods;
}

namespace fs = std::filesystem;

// What a command printed on both streams, and its exit status.
std::pair<int, std::string> RunCommand(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) {
    // GLib asks for writable strings but does not change them; they stay owned by the command,
    // which outlives the call.
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  char* out = nullptr;
  char* err = nullptr;
  gint status = -1;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                    &err, &status, nullptr)) {
    // A status of -1 tells a program that could not be started from one that ran and failed.
    return {-1, "could not run " + command[0]};
  }
  // Standard output first, then standard error: the order between the two streams is lost.
  std::string said = std::string(out) + err;
  g_free(out);
  g_free(err);
  // An exit code other than zero and an end by a signal both come out as 1.
  return {g_spawn_check_wait_status(status, nullptr) ? 0 : 1, said};
}

// Seconds since the epoch of a UTC date and time.
TimePoint Utc(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  // The structure counts years from 1900 and months from 0, so December 2026 is stored as 126 and
  // 11.
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // Reads the fields as UTC whatever the local zone is; mktime would shift the result by the zone
  // that a test has set.
  return timegm(&fields);
}

// The answers come in milliseconds; the bound is for a sanitized build on a busy machine.
std::optional<WakeTimer::Report> AwaitReport(WakeTimer& timer) {
  std::optional<WakeTimer::Report> report;
  // Taking a report removes it from the timer, so it is stored in the same step that tests for it.
  // After RunUntil's limit the result stays empty.
  RunUntil([&] { return (report = timer.TakeReport()).has_value(); });
  return report;
}

// Gives each test an empty config folder and, once it asks for one, a fake manager. A test that
// only writes files starts none.
class ServiceManagerWakeTimerTest : public ::testing::Test {
 protected:
  void StartManager(const std::vector<std::string>& arguments = {}) {
    manager_.emplace("fake_service_manager.py", arguments);
    ASSERT_TRUE(manager_->ready()) << "the fake service manager did not start";
  }
  // After the answer that the last call was taken, the manager may still be collecting units.
  bool TimersBecome(const std::vector<LiveTimer>& expected) {
    // The last list seen, kept for the failure message.
    std::vector<LiveTimer> timers;
    const bool became = RunUntil([&] { return (timers = LiveTimers()) == expected; });
    EXPECT_TRUE(became) << "timers left: " << ::testing::PrintToString(timers);
    return became;
  }
  // The place of the user's own units, below the test's config folder.
  fs::path Folder() const { return config_.root() / "systemd" / "user"; }
  fs::path TimerFile() const { return Folder() / "tockwell-alarm.timer"; }
  fs::path ServiceFile() const { return Folder() / "tockwell-alarm.service"; }
  // The link that enabling makes, in the folder named after the target in the timer's WantedBy
  // line.
  fs::path EnabledLink() const { return Folder() / "timers.target.wants" / "tockwell-alarm.timer"; }
  std::unique_ptr<ServiceManagerWakeTimer> Open() {
    return std::make_unique<ServiceManagerWakeTimer>(RunningProgramPath());
  }

  // Before the manager: it reads the unit folder from the environment it starts with.
  testing::TempConfigDir config_;
  // Declared after the folder, so it is destroyed first: the fake has ended before its folder
  // goes.
  std::optional<FakeService> manager_;
};

// The timer is written as files, the manager reloads them, enables the timer so that each log-in
// starts it again, and restarts it; the clock's close leaves all of it in place.
TEST_F(ServiceManagerWakeTimerTest, AsksForAnEnabledTimerThatStartsTheClockAndOutlivesIt) {
  StartManager();
  {
    const auto timer = Open();
    // The wake is a minute ahead of the alarm: 06:59 goes into the timer's file and 07:00 into the
    // command that the service runs.
    ArmAlarm(*timer, Utc(2026, 12, 14, 6, 59, 0));
    const auto report = AwaitReport(*timer);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed) << ToUtf8(report->reason).value_or("");
    EXPECT_TRUE(timer->OutlivesTheClock());
  }
  const std::vector<Call> calls = ManagerCalls();
  // Subscribed first: the manager tells how the start went only to subscribers.
  EXPECT_EQ(Methods(calls), (std::vector<std::string>{"Subscribe", "SetEnvironment", "Reload",
                                                      "EnableUnitFiles tockwell-alarm.timer",
                                                      "RestartUnit tockwell-alarm.timer"}));
  // The environment is read from the second call below, so there have to be two.
  ASSERT_GE(calls.size(), 2u);
  // Prints the parameters as text, with each string in single quotes. Searching with the quotes
  // included makes the whole entry match and not just a part of it.
  char* printed = g_variant_print(calls[1].parameters.get(), FALSE);
  const std::string environment = printed;
  g_free(printed);
  EXPECT_NE(environment.find("'DBUS_SESSION_BUS_ADDRESS=" +
                             std::string(g_getenv("DBUS_SESSION_BUS_ADDRESS")) + "'"),
            std::string::npos)
      << "the clock started by the manager must find this session's bus: " << environment;

  const std::string timer_text = testing::ReadFileText(TimerFile());
  // The line breaks on both sides make each entry match a whole line, so "AccuracySec=1s" is not
  // found in a longer value or in a comment.
  for (const char* line :
       {"\nOnCalendar=2026-12-14 06:59:00 UTC\n", "\nAccuracySec=1s\n", "\nPersistent=true\n",
        "\nWakeSystem=true\n", "\nWantedBy=timers.target\n"}) {
    EXPECT_NE(timer_text.find(line), std::string::npos) << line << "not in:\n" << timer_text;
  }
  // The alarm is passed in seconds since the epoch, here 1797231600 for 07:00 UTC, and the
  // program's path stands in double quotes so that a space does not split it.
  EXPECT_NE(testing::ReadFileText(ServiceFile())
                .find("\nExecStart=\"" + RunningProgramPath().string() +
                      "\" --alarm=" + std::to_string(Utc(2026, 12, 14, 7, 0, 0)) + "\n"),
            std::string::npos)
      << testing::ReadFileText(ServiceFile());
  // Asks about the link itself and not its target, so a link pointing nowhere would count too.
  EXPECT_TRUE(fs::is_symlink(EnabledLink()));
  struct stat status {};
  ASSERT_EQ(::stat(TimerFile().c_str(), &status), 0);
  // The mask keeps the special bits as well as the nine of the permissions, so the mode has to be
  // exactly 0644.
  EXPECT_EQ(status.st_mode & 07777, 0644u)
      << "the manager runs only units that others cannot change";
  // The timer object was destroyed at the end of the block above, and the manager still has its
  // timer active.
  TimersBecome({{"tockwell-alarm.timer", "active", "2026-12-14 06:59:00 UTC"}});
}

// The manager's own checker takes both files, for a program whose path needs quoting and
// escapes; a path that no unit line can hold is refused with the reason and writes nothing.
TEST_F(ServiceManagerWakeTimerTest, UnitFilesPassTheManagersChecksOrAreRefused) {
  // A runtime folder for the checker alone, open to its owner only, as the XDG rules ask of that
  // folder.
  const fs::path runtime = config_.root() / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const struct {
    const char* name;
    std::string program;
    bool written;
  } rows[] = {
      {"a plain path", "tockwell", true},
      {"a space, a specifier's sign, a dollar", "my clock %h $HOME", true},
      {"a quote", "it's", false},
      {"a double quote", "\"clock\"", false},
      {"a backslash", "clock\\", false},
      {"a line break", "two\nlines", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path program = config_.root() / "bin" / row.program;
    // The file has to exist and be executable, because the checker also looks at the command that
    // a service starts.
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const fs::path folder = config_.root() / "units";
    // Cleared for each row, so that files of an earlier row cannot be taken for those of this one.
    fs::remove_all(folder);
    const AlarmUnitFiles files(program, folder);
    // Write returns the reason when it fails and nothing when the files are there.
    const std::optional<std::string> failure =
        files.Write(Utc(2026, 12, 14, 6, 59, 0), AlarmRingAfter(Utc(2026, 12, 14, 6, 59, 0)), true);
    if (!row.written) {
      ASSERT_TRUE(failure);
      EXPECT_NE(failure->find("cannot run it by"), std::string::npos) << *failure;
      // A refusal comes before anything is written, so not even one of the two files may be found.
      EXPECT_FALSE(files.Exist());
      continue;
    }
    ASSERT_FALSE(failure) << *failure;
    // Both files go to the checker together, as the timer refers to the service. The variable is
    // set through env for this one command, and the test's own environment stays as it is.
    const auto [status, said] = RunCommand(
        {"env", "XDG_RUNTIME_DIR=" + runtime.string(), "systemd-analyze", "--user", "verify",
         (folder / "tockwell-alarm.timer").string(), (folder / "tockwell-alarm.service").string()});
    EXPECT_EQ(status, 0) << said;
    // The checker can print a warning and still end with 0, so its silence is required as well.
    EXPECT_EQ(said, "") << "the checker has something to say";
  }
}

// The manager's own parser (systemd-analyze) reads the timer's one OnCalendar event back in the
// zone of the test, from a day before: the start lands on the instant, in a fold too, where a
// local time would name the first of two.
TEST_F(ServiceManagerWakeTimerTest, CalendarEventIsTheInstantInAnyZone) {
  // The instant is given in UTC, and beside it the local time that systemd-analyze has to print
  // for it in the row's zone.
  struct Row {
    const char* name;
    const char* zone;
    TimePoint wake_at;
    const char* local_elapse;
  };
  // In Prague's doubled hour 00:29 UTC is 02:29 CEST and 01:29 UTC is 02:29 CET: the same time on
  // the clock, told apart only by the zone's name. Lord Howe moves by half an hour, so 15:29 UTC
  // is the second 01:59 there, at +10:30; the first was 14:59 UTC, at +11:00.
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
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The zone is in force while the file is written and also for systemd-analyze, which inherits
    // the environment.
    const tockwell::testing::TimeZoneGuard zone(row.zone);
    const AlarmUnitFiles files(RunningProgramPath());
    ASSERT_FALSE(files.Write(row.wake_at, AlarmRingAfter(row.wake_at), true));
    const std::string text = testing::ReadFileText(TimerFile());
    // The search starts at the line break so that only a line beginning with this key matches.
    const std::size_t from = text.find("\nOnCalendar=");
    ASSERT_NE(from, std::string::npos) << text;
    const std::size_t start = from + std::string("\nOnCalendar=").size();
    // Cuts out what stands between the equals sign and the end of the line, such as "2026-12-14
    // 06:59:00 UTC".
    const std::string calendar_event = text.substr(start, text.find('\n', start) - start);
    // The base time is 86400 seconds before the wake, so the next elapse is the wake itself on
    // whatever day the test runs; counted from today, a date gone by would have none.
    const auto [status, analysed] =
        RunCommand({"systemd-analyze", "calendar",
                    "--base-time=@" + std::to_string(row.wake_at - 86400), calendar_event});
    // Searched for within the output, because systemd-analyze prints more lines than this one.
    EXPECT_NE(analysed.find(std::string("Next elapse: ") + row.local_elapse), std::string::npos)
        << calendar_event << " read as:\n"
        << analysed;
  }
}

TEST_F(ServiceManagerWakeTimerTest, ArmingAgainMovesTheTimer) {
  StartManager();
  const auto timer = Open();
  ArmAlarm(*timer, Utc(2026, 12, 14, 6, 59, 0));
  // The first timer is settled before the second arm, so this part tests a move and not two
  // requests that overlap.
  ASSERT_TRUE(AwaitReport(*timer));
  ArmAlarm(*timer, Utc(2026, 12, 15, 5, 29, 0));
  auto report = AwaitReport(*timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed) << ToUtf8(report->reason).value_or("");
  TimersBecome({{"tockwell-alarm.timer", "active", "2026-12-15 05:29:00 UTC"}});

  // Three changes before any answer: the last one counts, and it is reported once.
  ArmAlarm(*timer, Utc(2026, 12, 16, 5, 29, 0));
  // The main loop does not run between these calls, so no answer to the first can be handled
  // before the last is made.
  ArmAlarm(*timer, Utc(2026, 12, 17, 5, 29, 0));
  ArmAlarm(*timer, Utc(2026, 12, 18, 5, 29, 0));
  report = AwaitReport(*timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed) << ToUtf8(report->reason).value_or("");
  TimersBecome({{"tockwell-alarm.timer", "active", "2026-12-18 05:29:00 UTC"}});
  // Time for reports of the two arms that were replaced, which must not come.
  RunFor(std::chrono::milliseconds(300));
  EXPECT_FALSE(timer->TakeReport());
}

// Switching the alarm off, in this clock or in the next one, stops and disables the timer and
// removes its files; with nothing written there is nothing to ask.
TEST_F(ServiceManagerWakeTimerTest, CancelRemovesTheTimerAndItsFilesAlsoOneOfAnEarlierClock) {
  StartManager();
  {
    // The earlier clock: it arms, closes without a cancel and leaves its files behind.
    const auto timer = Open();
    ArmAlarm(*timer, Utc(2026, 12, 14, 6, 59, 0));
    ASSERT_TRUE(AwaitReport(*timer));
  }
  // The number of calls so far, so that the comparison below can skip them.
  const std::size_t earlier = ManagerCalls().size();
  const auto timer = Open();
  // This object has armed nothing itself, so what it cancels is the timer that the earlier one
  // left.
  timer->Cancel();
  TimersBecome({});
  // Only the timer's file is waited for; the service's file and the link are looked at straight
  // after and have to be gone by then.
  EXPECT_TRUE(RunUntil([&] { return !fs::exists(TimerFile()); })) << "the timer's file stayed";
  EXPECT_FALSE(fs::exists(ServiceFile()));
  EXPECT_FALSE(fs::is_symlink(EnabledLink()));
  // A second cancel finds no files, so it must add nothing to the calls compared below.
  timer->Cancel();
  RunFor(std::chrono::milliseconds(200));
  const std::vector<std::string> methods = Methods(ManagerCalls());
  // The bus connection is the process's: its calls include those of the first clock.
  EXPECT_EQ(std::vector<std::string>(methods.begin() + static_cast<long>(earlier), methods.end()),
            (std::vector<std::string>{"Subscribe", "StopUnit tockwell-alarm.timer",
                                      "DisableUnitFiles tockwell-alarm.timer", "Reload"}));

  // Cancelled before the manager answered an arm, and closed before the disable's answer.
  {
    const auto quick = Open();
    ArmAlarm(*quick, Utc(2026, 12, 16, 6, 59, 0));
    // The arm and its cancel come without a turn of the main loop between them, so the answers to
    // the arm find it already cancelled, and no report may follow.
    quick->Cancel();
    RunFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(quick->TakeReport());
    ArmAlarm(*quick, Utc(2026, 12, 17, 6, 59, 0));
    ASSERT_TRUE(AwaitReport(*quick));
    // The object ends right after this call, before the manager's answers can be handled; the
    // removal still has to finish.
    quick->Cancel();
  }
  TimersBecome({});
  EXPECT_FALSE(fs::exists(TimerFile()));
}

// systemd before 254 fails the start of a user's timer that would wake the computer: the timer
// is written again without the wake, still starts the clock, and the refusal to wake is told.
TEST_F(ServiceManagerWakeTimerTest, RefusedWakeLikeSystemd252StillStartsTheClock) {
  // With this argument the fake fails the start of a timer that would wake the computer.
  StartManager({"--refuse-wake"});
  const auto timer = Open();
  // Armed twice with the same object, because the second time it has to go straight to the timer
  // without the wake.
  for (const TimePoint wake_at : {Utc(2026, 12, 14, 6, 59, 0), Utc(2026, 12, 15, 6, 59, 0)}) {
    ArmAlarm(*timer, wake_at);
    const auto report = AwaitReport(*timer);
    ASSERT_TRUE(report);
    // The outcome tells of the wake alone: the timer is refused as a waker and yet runs, as the
    // checks below show.
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
    EXPECT_EQ(ToUtf8(report->reason).value_or(""),
              "systemd lets a user's timers wake the computer from version 254 on; the clock is "
              "still started for its alarm while the computer is on");
    EXPECT_TRUE(timer->OutlivesTheClock());
    // The file left on disk is the second writing, without the line that asks for the wake.
    EXPECT_EQ(testing::ReadFileText(TimerFile()).find("WakeSystem"), std::string::npos);
    // The timer is active for the very instant asked for, so giving up the wake has not moved the
    // start.
    TimersBecome({{"tockwell-alarm.timer", "active", AlarmUnitFiles::CalendarEvent(wake_at)}});
    RunFor(std::chrono::milliseconds(200));
    // The first failure and the second try make up one report between them, so none may be left.
    EXPECT_FALSE(timer->TakeReport());
  }
  std::vector<std::string> restarts = Methods(ManagerCalls());
  // Keeps the restarts and drops the other calls.
  std::erase_if(restarts, [](const std::string& call) { return !call.starts_with("Restart"); });
  // Two restarts for the first arm, with the wake and then without it, and one for the second arm.
  EXPECT_EQ(restarts.size(), 3u) << "the second arm knows the wake is refused";
}

// Needs no fixture: the private bus runs, but nobody on it owns the manager's name, so the first
// request already fails.
TEST(ServiceManagerWakeTimerWithoutManager, IsRefusedWithTheReasonAndSaysTheAlarmIsNotHeld) {
  const testing::TempConfigDir config;
  ServiceManagerWakeTimer timer(RunningProgramPath());
  ArmAlarm(timer, 1'800'000'000);
  const auto report = AwaitReport(timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
  const std::string reason = ToUtf8(report->reason).value_or("");
  // A search from the end that may start only at position 0 finds the text there or not at all, so
  // this checks the beginning of the reason.
  EXPECT_EQ(reason.rfind("the service manager did not take the alarm's timer: ", 0), 0u) << reason;
  // The rest of the reason has to name the service that was missing, so that the user can tell
  // what was asked for.
  EXPECT_NE(reason.find("org.freedesktop.systemd1"), std::string::npos) << reason;
  // No manager took the timer, so nothing would start the clock once it is closed, and it must not
  // claim otherwise.
  EXPECT_FALSE(timer.OutlivesTheClock());
}

}  // namespace
}  // namespace tockwell
