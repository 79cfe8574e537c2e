#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "execution_state_hold.h"
#include "run_key_login_start.h"
#include "system_requests.h"
#include "text.h"
#include "tockwell_error.h"
#include "waitable_wake_timer.h"

namespace tockwell {
namespace {

// What the wake timer asked of the system, and what the system is to answer.
struct TimerCalls {
  int created = 0;
  std::vector<long long> due;
  std::vector<BOOL> resume;
  int cancelled = 0;
  HANDLE handle = nullptr;
  // The answer of SetWaitableTimer: its result and the last error it leaves.
  BOOL set_result = TRUE;
  DWORD set_error = ERROR_SUCCESS;
  bool create_fails = false;

  WaitableTimerCalls Seam() {
    return {
        .create =
            [this] {
              ++created;
              if (create_fails) {
                ::SetLastError(ERROR_ACCESS_DENIED);
                return HANDLE(nullptr);
              }
              // A real timer, so that closing it is real too; it is never set.
              handle = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
              return handle;
            },
        .set =
            [this](HANDLE timer, const LARGE_INTEGER& when, BOOL wake) {
              EXPECT_EQ(timer, handle);
              due.push_back(when.QuadPart);
              resume.push_back(wake);
              ::SetLastError(set_error);
              return set_result;
            },
        .cancel =
            [this](HANDLE timer) {
              EXPECT_EQ(timer, handle);
              ++cancelled;
              return TRUE;
            },
    };
  }
};

// The system's own conversion of a UTC calendar date, independent of the timer's arithmetic.
long long FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME utc{};
  utc.wYear = year;
  utc.wMonth = month;
  utc.wDay = day;
  utc.wHour = hour;
  utc.wMinute = minute;
  utc.wSecond = second;
  FILETIME file{};
  EXPECT_TRUE(::SystemTimeToFileTime(&utc, &file));
  return (static_cast<long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

TEST(WaitableWakeTimerTest, DueTimeIsTheInstantInUtcWithResume) {
  struct Row {
    const char* name;
    TimePoint wake_at;
    long long file_time;
  };
  // The engine gives instants; daylight saving and zones are settled before they come here.
  const Row rows[] = {
      {"a winter morning", 1797231540, FileTimeOf(2026, 12, 14, 6, 59, 0)},
      {"the minute before Prague's spring forward", 1806195540, FileTimeOf(2027, 3, 28, 0, 59, 0)},
      {"the second 02:29 of Prague's autumn", 1824946140, FileTimeOf(2027, 10, 31, 1, 29, 0)},
      {"past 32-bit seconds", 2147483648LL, FileTimeOf(2038, 1, 19, 3, 14, 8)},
      {"the last second of February 2100", 4107542399LL, FileTimeOf(2100, 2, 28, 23, 59, 59)},
  };
  TimerCalls calls;
  {
    WaitableWakeTimer timer(calls.Seam());
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      timer.Arm(row.wake_at);
      const auto report = timer.TakeReport();
      ASSERT_TRUE(report);
      EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed);
      EXPECT_FALSE(timer.TakeReport());
      ASSERT_FALSE(calls.due.empty());
      // Positive: absolute, not relative to now.
      EXPECT_EQ(calls.due.back(), row.file_time);
      EXPECT_EQ(calls.resume.back(), TRUE);
    }
    // One timer, set again for each instant.
    EXPECT_EQ(calls.created, 1);
    EXPECT_EQ(calls.due.size(), std::size(rows));
    timer.Cancel();
    EXPECT_EQ(calls.cancelled, 1);
    timer.Arm(1797231540);
  }
  EXPECT_EQ(calls.cancelled, 2);
  // The destructor closed the handle.
  DWORD flags = 0;
  EXPECT_FALSE(::GetHandleInformation(calls.handle, &flags));
}

TEST(WaitableWakeTimerTest, RefusalsSayWhy) {
  struct Row {
    const char* name;
    bool create_fails;
    BOOL set_result;
    DWORD set_error;
    const char* reason_start;
    // The system's words for the error follow the clock's own.
    bool system_words;
  };
  const Row rows[] = {
      {"resume not supported", false, TRUE, ERROR_NOT_SUPPORTED,
       "this computer does not let a timer wake it", false},
      {"resume ignored", false, TRUE, WaitableWakeTimer::kResumeIgnored,
       "this computer does not let a timer wake it", false},
      {"set refused", false, FALSE, ERROR_ACCESS_DENIED,
       "the wake-up timer could not be set: ", true},
      {"no timer", true, TRUE, ERROR_SUCCESS, "no wake-up timer could be made: ", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TimerCalls calls;
    calls.create_fails = row.create_fails;
    calls.set_result = row.set_result;
    calls.set_error = row.set_error;
    WaitableWakeTimer timer(calls.Seam());
    timer.Arm(1797231540);
    const auto report = timer.TakeReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
    const std::string reason = ToUtf8(report->reason).value_or("");
    const std::string start = row.reason_start;
    if (row.system_words) {
      EXPECT_EQ(reason.rfind(start, 0), 0u) << reason;
      EXPECT_GT(reason.size(), start.size()) << reason;
    } else {
      EXPECT_EQ(reason, start);
    }
    EXPECT_FALSE(timer.TakeReport());
  }
}

TimePoint Now() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const long long steps = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return steps / 10000000LL - 11644473600LL;
}

// Wine stands in for the system: the real calls run, watched on their way. The timer is set for
// the instant, whatever the system answers about resume (Wine 8 ignores it, as a computer without
// wake timers does), and the report tells that answer; a cancelled timer does not fire.
TEST(WaitableWakeTimerTest, RealTimerFiresAtTheInstantUnlessCancelledAndTellsWhatTheSystemSaid) {
  const WaitableTimerCalls system;
  HANDLE handle = nullptr;
  BOOL was_set = FALSE;
  DWORD answer = ERROR_SUCCESS;
  WaitableWakeTimer timer({
      .create = [&] { return handle = system.create(); },
      .set =
          [&](HANDLE timer, const LARGE_INTEGER& due, BOOL resume) {
            was_set = system.set(timer, due, resume);
            answer = ::GetLastError();
            return was_set;
          },
      .cancel = system.cancel,
  });

  timer.Arm(Now() + 2);
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(was_set) << answer;
  const auto report = timer.TakeReport();
  ASSERT_TRUE(report);
  if (answer == ERROR_NOT_SUPPORTED || answer == WaitableWakeTimer::kResumeIgnored) {
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
    EXPECT_EQ(report->reason, u"this computer does not let a timer wake it");
  } else {
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed) << answer;
  }
  // Set for an absolute instant two seconds on: not yet, then within a busy machine's delay.
  EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_TIMEOUT);
  EXPECT_EQ(::WaitForSingleObject(handle, 10000), WAIT_OBJECT_0);

  // Arming again clears the fired state; cancelled, it stays clear past its instant.
  timer.Arm(Now() + 1);
  timer.Cancel();
  EXPECT_FALSE(timer.TakeReport());
  EXPECT_EQ(::WaitForSingleObject(handle, 3000), WAIT_TIMEOUT);
}

TEST(ExecutionStateHoldTest, EachLevelSetsItsStateAndNoneClears) {
  std::vector<EXECUTION_STATE> states;
  const auto record = [&](EXECUTION_STATE state) {
    states.push_back(state);
    return EXECUTION_STATE(ES_CONTINUOUS);
  };
  using Level = AwakeHold::Level;
  {
    ExecutionStateHold hold(record);
    hold.Hold(Level::kSystem);
    hold.Hold(Level::kSystemAndDisplay);
    hold.Hold(Level::kNone);
  }
  EXPECT_EQ(states, (std::vector<EXECUTION_STATE>{
                        ES_CONTINUOUS | ES_SYSTEM_REQUIRED,
                        ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED, ES_CONTINUOUS}));

  // Closing while held clears it.
  states.clear();
  {
    ExecutionStateHold hold(record);
    hold.Hold(Level::kSystemAndDisplay);
  }
  EXPECT_EQ(states, (std::vector<EXECUTION_STATE>{
                        ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED, ES_CONTINUOUS}));
}

TEST(ExecutionStateHoldTest, RealCallKeepsTheThreadsState) {
  {
    const auto hold = OpenSystemAwakeHold();
    ASSERT_NE(hold, nullptr);
    hold->Hold(AwakeHold::Level::kSystemAndDisplay);
  }
  // The hold cleared its state on closing: what is left is ES_CONTINUOUS alone.
  EXPECT_EQ(::SetThreadExecutionState(ES_CONTINUOUS), EXECUTION_STATE(ES_CONTINUOUS));
}

// The value as the registry holds it; nothing when it is missing.
std::optional<std::wstring> RunValue(const wchar_t* subkey = RunKeyLoginStart::kRunKey) {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t data[2048] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  DWORD type = 0;
  const LONG result = ::RegQueryValueExW(key, RunKeyLoginStart::kValueName, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  if (result != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

void SetValue(const wchar_t* subkey, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(::RegSetValueExW(key, RunKeyLoginStart::kValueName, 0, type,
                             static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

void SetRunText(const std::wstring& text) {
  SetValue(RunKeyLoginStart::kRunKey, REG_SZ, text.c_str(),
           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// In Wine's registry of the test prefix, for real.
TEST(RunKeyLoginStartTest, RunValueNamesThisProgramInQuotesUntilDisabled) {
  const auto login_start = OpenSystemLoginStart();
  ASSERT_NE(login_start, nullptr);
  login_start->Disable();
  EXPECT_FALSE(login_start->Enabled());

  login_start->Enable();
  wchar_t self[MAX_PATH * 4] = {};
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH * 4), 0u);
  EXPECT_EQ(RunValue(), L"\"" + std::wstring(self) + L"\"");
  EXPECT_TRUE(login_start->Enabled());

  login_start->Disable();
  EXPECT_EQ(RunValue(), std::nullopt);
  EXPECT_FALSE(login_start->Enabled());
  login_start->Disable();
}

TEST(RunKeyLoginStartTest, ValueChangedElsewhereIsSeenAsTheSystemSeesIt) {
  wchar_t self[MAX_PATH * 4] = {};
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH * 4), 0u);
  const std::wstring program = self;
  std::wstring shouted = program;
  for (auto& c : shouted) {
    c = static_cast<wchar_t>(::towupper(c));
  }
  const BYTE switched_off[12] = {3};
  const BYTE switched_on[12] = {2};
  struct Row {
    const char* name;
    std::function<void()> change;
    bool enabled;
  };
  const Row rows[] = {
      {"deleted", [] { RunKeyLoginStart(L"").Disable(); }, false},
      {"another program", [] { SetRunText(L"\"C:\\Other\\clock.exe\""); }, false},
      {"this program in other case, unquoted, with an argument",
       [&] { SetRunText(shouted + L" /minimized"); }, true},
      {"switched off in the Task Manager",
       [&] {
         SetValue(RunKeyLoginStart::kApprovedKey, REG_BINARY, switched_off, sizeof switched_off);
       },
       false},
      {"switched on in the Task Manager",
       [&] {
         SetValue(RunKeyLoginStart::kApprovedKey, REG_BINARY, switched_on, sizeof switched_on);
       },
       true},
  };
  RunKeyLoginStart login_start(program);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    login_start.Enable();
    ASSERT_TRUE(login_start.Enabled());
    row.change();
    EXPECT_EQ(login_start.Enabled(), row.enabled);
    // Checking the entry again makes it start at the next log-in.
    login_start.Enable();
    EXPECT_TRUE(login_start.Enabled());
    EXPECT_EQ(RunValue(RunKeyLoginStart::kApprovedKey), std::nullopt);
  }
  login_start.Disable();
  EXPECT_EQ(RunValue(), std::nullopt);
}

}  // namespace
}  // namespace tockwell
