#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <taskschd.h>
#include <wrl/client.h>
#include <xmllite.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/tockwell_error.h"
#include "platform/system/alarm_task.h"
#include "platform/system/execution_state_hold.h"
#include "platform/system/run_key_login_start.h"
#include "platform/system/system_requests.h"
#include "platform/system/task_scheduler.h"
#include "platform/system/task_scheduler_wake_timer.h"
#include "tests/outputs/eventually.h"
#include "tests/support/alarm_start.h"

namespace tockwell {
namespace {

using testing::AlarmRingAfter;
using testing::ArmAlarm;

using Microsoft::WRL::ComPtr;

// The folder holds a space on purpose: a command written without quotes would split at it.
constexpr const wchar_t* kProgram = L"C:\\Program Files\\Tockwell\\MFCTockwell.exe";
constexpr const wchar_t* kUser = L"S-1-5-21-1004336348-1177238915-682003330-1001";
// Several expectations repeat this number and its date as literals, such as "--alarm=1797231540",
// so they change together with it.
constexpr TimePoint kWinterMorning = 1797231540;  // 2026-12-14 06:59:00 UTC

// Copies code unit by code unit, which keeps surrogate pairs whole because wchar_t has 16 bits on
// Windows.
std::wstring Wide(const std::u16string& text) {
  return {text.begin(), text.end()};
}

// For failure messages alone: a text that ToUtf8 gives no value for shows as "?" and does not hide
// the failure being reported.
std::string Narrow(const std::wstring& text) {
  return ToUtf8(std::u16string(text.begin(), text.end())).value_or("?");
}

// Each element's texts by its path ("Task/Settings/WakeToRun"), one entry for each element of
// that path; nothing when the document is not well-formed. Read with the system's XML reader.
using ElementTexts = std::map<std::wstring, std::vector<std::wstring>>;

// Keeps the names of the open elements as a stack and files each text under the joined stack. A
// reader that cannot be set up is a test failure in itself; a malformed document only gives
// nothing, and the caller judges that.
std::optional<ElementTexts> ReadElementTexts(const std::wstring& xml) {
  using CreateReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
  // Looked up at the first call and kept for the rest of the process, so the library stays loaded.
  // A missing export leaves null, which the next check reports.
  static const auto create_reader = reinterpret_cast<CreateReader>(
      reinterpret_cast<void*>(::GetProcAddress(::LoadLibraryW(L"xmllite.dll"), "CreateXmlReader")));
  ComPtr<IXmlReader> reader;
  // The null test has to come first, since the call after it goes through that pointer.
  if (create_reader == nullptr ||
      FAILED(create_reader(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.GetAddressOf()),
                           nullptr))) {
    ADD_FAILURE() << "no XML reader";
    return std::nullopt;
  }
  // The bytes as a file holds them: UTF-16 after its byte-order mark.
  const std::wstring bytes = L"\xFEFF" + xml;
  ComPtr<IStream> stream;
  // SHCreateMemStream returns a reference that already belongs to the caller, so Attach takes it
  // over without adding one; an assignment would leak the stream. The size is in bytes, two for
  // each wchar_t, with the byte-order mark counted in.
  stream.Attach(::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                    static_cast<UINT>(bytes.size() * sizeof(wchar_t))));
  if (!stream || FAILED(reader->SetInput(stream.Get()))) {
    ADD_FAILURE() << "no input for the XML reader";
    return std::nullopt;
  }
  // {"Task", "Settings", "Priority"} becomes "Task/Settings/Priority"; the first name gets no
  // slash before it.
  const auto joined = [](const std::vector<std::wstring>& path) {
    std::wstring text;
    for (const std::wstring& name : path) {
      text += (text.empty() ? L"" : L"/") + name;
    }
    return text;
  };
  ElementTexts texts;
  std::vector<std::wstring> path;
  XmlNodeType type = XmlNodeType_None;
  HRESULT result = S_OK;
  // Read gives S_OK for each node, S_FALSE at the end of the input and a failure code for
  // malformed XML, so the loop ends on either of the last two and the code after it tells them
  // apart.
  while ((result = reader->Read(&type)) == S_OK) {
    const wchar_t* value = nullptr;
    if (type == XmlNodeType_Element) {
      reader->GetLocalName(&value, nullptr);
      path.emplace_back(value);
      // Adds an empty text as soon as the element opens. An element without text therefore still
      // counts as one, and two elements with the same path give two entries.
      texts[joined(path)].emplace_back();
      // An element such as <Exec/> has no end node of its own. Left on the stack, it would become
      // the parent of whatever follows.
      if (reader->IsEmptyElement()) {
        path.pop_back();
      }
    } else if (type == XmlNodeType_Text && !path.empty()) {
      reader->GetValue(&value, nullptr);
      // Appends to the newest element of this path, as a reader may hand over one text in several
      // pieces.
      texts[joined(path)].back() += value;
    } else if (type == XmlNodeType_EndElement) {
      path.pop_back();
    }
  }
  // The texts gathered before a parse error are dropped, so a broken document cannot pass on its
  // first half.
  if (result != S_FALSE) {
    return std::nullopt;
  }
  return texts;
}

// The Task Scheduler as the wake timer's thread meets it: what it was asked, in order, and what it
// answers. It may hang: each call then waits until the test lets it through. Shared with the
// timer's thread, which may outlive the timer.
class FakeTaskScheduler {
 public:
  struct Registration {
    std::wstring name;
    std::wstring xml;
  };

  // The answers to the registrations, one for each in turn; then the last one for the rest.
  void AnswerRegistrations(std::vector<SchedulerAnswer> answers) {
    const std::lock_guard lock(mutex_);
    register_answers_ = std::move(answers);
  }
  void AnswerWakeTimers(DWORD answer) {
    const std::lock_guard lock(mutex_);
    wake_answer_ = answer;
  }
  // Every call takes this long.
  void TakeForEachCall(std::chrono::milliseconds span) {
    const std::lock_guard lock(mutex_);
    each_call_ = span;
  }
  void Hang() {
    const std::lock_guard lock(mutex_);
    hangs_ = true;
  }
  void LetThrough(int calls) {
    const std::lock_guard lock(mutex_);
    let_through_ += calls;
    changed_.notify_all();
  }

  // The calls as they came: "register" with the trigger's instant, or "delete"; and how many
  // were answered.
  std::vector<std::string> Calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<Registration> Registered() const {
    const std::lock_guard lock(mutex_);
    return registered_;
  }
  std::vector<std::wstring> Deleted() const {
    const std::lock_guard lock(mutex_);
    return deleted_;
  }
  int Answered() const {
    const std::lock_guard lock(mutex_);
    return answered_;
  }
  // The thread reaches a fake at once; the limit is for a busy machine.
  bool AwaitCalls(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return calls_.size() >= count; });
  }
  bool AwaitAnswered(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return answered_ >= count; });
  }

  static TaskSchedulerCalls Seam(std::shared_ptr<FakeTaskScheduler> scheduler) {
    return {
        .register_task = [scheduler](
                             const std::wstring& name,
                             const std::wstring& xml) { return scheduler->Register(name, xml); },
        .delete_task = [scheduler](const std::wstring& name) { return scheduler->Delete(name); },
        .wake_timer_answer =
            [scheduler] {
              const std::lock_guard lock(scheduler->mutex_);
              return scheduler->wake_answer_;
            },
    };
  }

 private:
  SchedulerAnswer Register(const std::wstring& name, const std::wstring& xml) {
    std::unique_lock lock(mutex_);
    registered_.push_back({name, xml});
    const std::optional<ElementTexts> texts = ReadElementTexts(xml);
    const auto boundary =
        texts ? texts->find(L"Task/Triggers/TimeTrigger/StartBoundary") : ElementTexts::iterator();
    calls_.push_back("register " + (texts && boundary != texts->end()
                                        ? Narrow(boundary->second.front())
                                        : std::string("?")));
    SchedulerAnswer answer;
    if (!register_answers_.empty()) {
      answer = register_answers_[std::min(registered_.size(), register_answers_.size()) - 1];
    }
    Serve(lock);
    return answer;
  }
  SchedulerAnswer Delete(const std::wstring& name) {
    std::unique_lock lock(mutex_);
    deleted_.push_back(name);
    calls_.push_back("delete");
    Serve(lock);
    return SchedulerAnswer{.result = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)};
  }
  void Serve(std::unique_lock<std::mutex>& lock) {
    changed_.notify_all();
    if (hangs_) {
      changed_.wait(lock, [&] { return let_through_ > 0; });
      --let_through_;
    }
    if (each_call_.count() > 0) {
      lock.unlock();
      std::this_thread::sleep_for(each_call_);
      lock.lock();
    }
    ++answered_;
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SchedulerAnswer> register_answers_;
  DWORD wake_answer_ = ERROR_SUCCESS;
  std::chrono::milliseconds each_call_{0};
  bool hangs_ = false;
  int let_through_ = 0;
  std::vector<std::string> calls_;
  std::vector<Registration> registered_;
  std::vector<std::wstring> deleted_;
  int answered_ = 0;
};

// The report of the timer's latest Arm, once its thread has the answer: a fake answers at once,
// Wine's Task Scheduler within seconds while its service starts.
std::optional<WakeTimer::Report> AwaitReport(WakeTimer& timer) {
  std::optional<WakeTimer::Report> report;
  testing::Eventually([&] { return (report = timer.TakeReport()).has_value(); },
                      std::chrono::seconds(20));
  return report;
}

ElementTexts RegisteredTexts(const FakeTaskScheduler& scheduler) {
  const std::vector<FakeTaskScheduler::Registration> registered = scheduler.Registered();
  if (registered.empty()) {
    ADD_FAILURE() << "nothing registered";
    return {};
  }
  const std::optional<ElementTexts> texts = ReadElementTexts(registered.back().xml);
  EXPECT_TRUE(texts) << "not well-formed";
  return texts.value_or(ElementTexts{});
}

// The one text of the one element of this path; a marked text when there are none or several.
std::wstring OnlyText(const ElementTexts& texts, const std::wstring& path) {
  const auto found = texts.find(path);
  // The marker cannot be mistaken for an expected text and shows the count: two StartBoundary
  // elements give "<2 elements>", a missing one "<0 elements>".
  if (found == texts.end() || found->second.size() != 1) {
    return L"<" + std::to_wstring(found == texts.end() ? 0 : found->second.size()) + L" elements>";
  }
  return found->second.front();
}

// The environment that runs the tests is in Prague (CMake sets TZ): a boundary written in local
// time, or without its zone, would be an hour or two off in every row.
TEST(AlarmTaskTest, StartBoundaryIsTheInstantInUtcWhateverTheZone) {
  struct Row {
    const char* name;
    TimePoint instant;
    const wchar_t* boundary;
  };
  const Row rows[] = {
      {"a winter morning", kWinterMorning, L"2026-12-14T06:59:00Z"},
      {"the minute before Prague's spring forward", 1806195540, L"2027-03-28T00:59:00Z"},
      {"the first minute after it", 1806195600, L"2027-03-28T01:00:00Z"},
      {"the first 02:29 of Prague's autumn", 1824942540, L"2027-10-31T00:29:00Z"},
      {"the second 02:29 of Prague's autumn", 1824946140, L"2027-10-31T01:29:00Z"},
      {"past 32-bit seconds", 2147483648LL, L"2038-01-19T03:14:08Z"},
      {"the last second of February 2100", 4107542399LL, L"2100-02-28T23:59:59Z"},
  };
  const AlarmTask task(kProgram, kUser);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AlarmTask::StartBoundary(row.instant), row.boundary);
    const std::optional<std::wstring> definition =
        task.Definition(row.instant, AlarmRingAfter(row.instant));
    ASSERT_TRUE(definition);
    const auto texts = ReadElementTexts(*definition);
    ASSERT_TRUE(texts);
    EXPECT_EQ(OnlyText(*texts, L"Task/Triggers/TimeTrigger/StartBoundary"), row.boundary);
    EXPECT_EQ(OnlyText(*texts, L"Task/Actions/Exec/Arguments"),
              L"--alarm=" + std::to_wstring(row.instant + 60));
  }
}

// Wake the computer, make up a missed start, mind no battery, no time limit, normal priority.
constexpr std::pair<const wchar_t*, const wchar_t*> kTaskSettings[] = {
    {L"Task/Settings/WakeToRun", L"true"},
    {L"Task/Settings/StartWhenAvailable", L"true"},
    {L"Task/Settings/DisallowStartIfOnBatteries", L"false"},
    {L"Task/Settings/StopIfGoingOnBatteries", L"false"},
    {L"Task/Settings/ExecutionTimeLimit", L"PT0S"},
    {L"Task/Settings/Priority", L"4"},
};

TEST(TaskSchedulerWakeTimerTest, TaskStartsTheProgramForTheAlarmAsTheUserWithEachSetting) {
  const auto scheduler = std::make_shared<FakeTaskScheduler>();
  TaskSchedulerWakeTimer timer(AlarmTask(kProgram, kUser), FakeTaskScheduler::Seam(scheduler));
  ArmAlarm(timer, kWinterMorning);
  ASSERT_TRUE(AwaitReport(timer));
  const std::vector<FakeTaskScheduler::Registration> registered = scheduler->Registered();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].name, std::wstring(L"Tockwell alarm (") + kUser + L")");
  const ElementTexts texts = RegisteredTexts(*scheduler);
  struct Row {
    const wchar_t* path;
    std::wstring text;
  };
  const Row rows[] = {
      {L"Task/Triggers/TimeTrigger/StartBoundary", L"2026-12-14T06:59:00Z"},
      {L"Task/Principals/Principal/UserId", kUser},
      // Only while the user is logged on, and no password is stored.
      {L"Task/Principals/Principal/LogonType", L"InteractiveToken"},
      {L"Task/Principals/Principal/RunLevel", L"LeastPrivilege"},
      {L"Task/Actions/Exec/Command", std::wstring(L"\"") + kProgram + L"\""},
      {L"Task/Actions/Exec/Arguments", L"--alarm=1797231600"},
      {L"Task/Actions/Exec/WorkingDirectory", L"C:\\Program Files\\Tockwell"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Narrow(row.path));
    EXPECT_EQ(OnlyText(texts, row.path), row.text);
  }
  for (const auto& [path, text] : kTaskSettings) {
    EXPECT_EQ(OnlyText(texts, path), text) << Narrow(path);
  }
  // One trigger and one action, and nothing else that could start or hold up the clock.
  for (const auto& [path, elements] : texts) {
    if (path.starts_with(L"Task/Triggers/")) {
      EXPECT_TRUE(path.starts_with(L"Task/Triggers/TimeTrigger")) << Narrow(path);
    }
    if (path.starts_with(L"Task/Actions/")) {
      EXPECT_TRUE(path.starts_with(L"Task/Actions/Exec")) << Narrow(path);
    }
  }
  EXPECT_EQ(texts.at(L"Task/Triggers/TimeTrigger").size(), 1u);
  EXPECT_EQ(texts.at(L"Task/Actions/Exec").size(), 1u);
}

// The Task Scheduler splits the command as CreateProcess does: a path left unquoted would end at
// its first space. What it cannot run as written is refused, with the path, before anything is
// registered.
TEST(TaskSchedulerWakeTimerTest, ProgramPathIsQuotedWholeOrRefusedWithTheReason) {
  struct Row {
    const char* name;
    std::wstring program;
    // The folder the program starts in; nothing when the path is refused.
    std::optional<std::wstring> folder;
    const char16_t* reason = u"";
  };
  const Row rows[] = {
      {"spaces", L"C:\\Program Files\\Tockwell\\MFCTockwell.exe", L"C:\\Program Files\\Tockwell"},
      {"Czech, Japanese and a character beyond the first plane",
       L"C:\\Users\\Ji\u0159\u00ed Nov\u00e1k\\\u6642\u8a08 \U0001D11E\\MFCTockwell.exe",
       L"C:\\Users\\Ji\u0159\u00ed Nov\u00e1k\\\u6642\u8a08 \U0001D11E"},
      {"markup's ampersand and apostrophe", L"C:\\Tom & Jerry's\\MFCTockwell.exe",
       L"C:\\Tom & Jerry's"},
      {"one percent sign", L"C:\\100% sure\\MFCTockwell.exe", L"C:\\100% sure"},
      {"a share", L"\\\\server\\clocks\\MFCTockwell.exe", L"\\\\server\\clocks"},
      {"a drive's root", L"C:\\MFCTockwell.exe", L"C:\\"},
      {"a variable's name between percent signs", L"C:\\%USERNAME%\\MFCTockwell.exe", std::nullopt,
       u"holds two percent signs"},
      {"no folder", L"MFCTockwell.exe", std::nullopt, u"cannot be written into a task"},
      {"a tab", L"C:\\Tock\twell\\MFCTockwell.exe", std::nullopt, u"cannot be written into a task"},
      {"a lone surrogate, which a file name may hold",
       L"C:\\Tock" + std::wstring(1, wchar_t{0xD800}) + L"well\\MFCTockwell.exe", std::nullopt,
       u"cannot be written into a task"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto scheduler = std::make_shared<FakeTaskScheduler>();
    TaskSchedulerWakeTimer timer(AlarmTask(row.program, kUser), FakeTaskScheduler::Seam(scheduler));
    ArmAlarm(timer, kWinterMorning);
    const auto report = AwaitReport(timer);
    ASSERT_TRUE(report);
    if (!row.folder) {
      EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
      const std::u16string program(row.program.begin(), row.program.end());
      EXPECT_NE(report->reason.find(u"\"" + program + u"\""), std::u16string::npos)
          << ToUtf8(report->reason).value_or("?");
      EXPECT_NE(report->reason.find(row.reason), std::u16string::npos)
          << ToUtf8(report->reason).value_or("?");
      EXPECT_TRUE(scheduler->Calls().empty());
      EXPECT_FALSE(timer.OutlivesTheClock());
      continue;
    }
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed);
    const ElementTexts texts = RegisteredTexts(*scheduler);
    const std::wstring command = OnlyText(texts, L"Task/Actions/Exec/Command");
    int count = 0;
    const std::unique_ptr<wchar_t*, decltype(&::LocalFree)> split(
        ::CommandLineToArgvW(
            (command + L" " + OnlyText(texts, L"Task/Actions/Exec/Arguments")).c_str(), &count),
        ::LocalFree);
    ASSERT_TRUE(split);
    ASSERT_EQ(count, 2) << Narrow(command);
    EXPECT_EQ(split.get()[0], row.program);
    EXPECT_EQ(std::wstring(split.get()[1]), L"--alarm=1797231600");
    EXPECT_EQ(OnlyText(texts, L"Task/Actions/Exec/WorkingDirectory"), *row.folder);
  }
}

// Each user of the computer has a task of their own; every request replaces that user's task,
// and Cancel deletes it, whichever clock registered it. The timer's end leaves it in place.
TEST(TaskSchedulerWakeTimerTest, EachRequestReplacesTheUsersOwnTaskAndAnyClocksCancelDeletesIt) {
  constexpr const wchar_t* kOtherUser = L"S-1-5-21-1004336348-1177238915-682003330-1002";
  const auto mine = std::make_shared<FakeTaskScheduler>();
  const auto theirs = std::make_shared<FakeTaskScheduler>();
  {
    TaskSchedulerWakeTimer timer(AlarmTask(kProgram, kUser), FakeTaskScheduler::Seam(mine));
    TaskSchedulerWakeTimer other(AlarmTask(kProgram, kOtherUser), FakeTaskScheduler::Seam(theirs));
    EXPECT_FALSE(timer.OutlivesTheClock());
    for (const TimePoint instant : {kWinterMorning, kWinterMorning + 86400}) {
      ArmAlarm(timer, instant);
      const auto report = AwaitReport(timer);
      ASSERT_TRUE(report);
      EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed);
      EXPECT_FALSE(timer.TakeReport());
      EXPECT_TRUE(timer.OutlivesTheClock());
    }
    ArmAlarm(other, kWinterMorning);
    ASSERT_TRUE(AwaitReport(other));
    const std::vector<FakeTaskScheduler::Registration> registered = mine->Registered();
    const std::vector<FakeTaskScheduler::Registration> registered_theirs = theirs->Registered();
    ASSERT_EQ(registered.size(), 2u);
    ASSERT_EQ(registered_theirs.size(), 1u);
    EXPECT_EQ(registered[0].name, registered[1].name);
    EXPECT_NE(registered[0].name, registered_theirs[0].name);
    EXPECT_NE(registered_theirs[0].name.find(kOtherUser), std::wstring::npos);
    EXPECT_EQ(OnlyText(RegisteredTexts(*mine), L"Task/Triggers/TimeTrigger/StartBoundary"),
              L"2026-12-15T06:59:00Z");

    timer.Cancel();
    EXPECT_FALSE(timer.OutlivesTheClock());
    EXPECT_FALSE(timer.TakeReport());
    ASSERT_TRUE(mine->AwaitAnswered(3));
    EXPECT_EQ(mine->Deleted(), std::vector<std::wstring>{registered[0].name});
    EXPECT_FALSE(timer.TakeReport());
  }
  EXPECT_TRUE(theirs->Deleted().empty()) << "the timer's end took the task away";
  // A later clock withdraws the task an earlier one left, even when it closes at once.
  const auto later = std::make_shared<FakeTaskScheduler>();
  TaskSchedulerWakeTimer(AlarmTask(kProgram, kUser), FakeTaskScheduler::Seam(later)).Cancel();
  EXPECT_EQ(later->Deleted(), std::vector<std::wstring>{mine->Registered()[0].name});
}

TEST(TaskSchedulerWakeTimerTest, RefusalsSayWhy) {
  struct Row {
    const char* name;
    SchedulerAnswer answer;
    DWORD wake_answer;
    const char16_t* reason_start;
    // The system's words for the error follow the clock's own.
    bool system_words;
    // Whether the task still starts the clock.
    bool held;
  };
  const Row rows[] = {
      {"the service does not run",
       {.result = SCHED_E_SERVICE_NOT_RUNNING, .reached = false},
       ERROR_SUCCESS,
       u"the Task Scheduler could not be reached: the Task Scheduler service is not running",
       false,
       false},
      {"the service is disabled",
       {.result = HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED), .reached = false},
       ERROR_SUCCESS,
       u"the Task Scheduler could not be reached: ",
       true,
       false},
      {"the task refused",
       {.result = E_ACCESSDENIED},
       ERROR_SUCCESS,
       u"the Task Scheduler refused the alarm's task: ",
       true,
       false},
      {"wake timers not supported",
       {},
       ERROR_NOT_SUPPORTED,
       u"this computer does not let a timer wake it",
       false,
       true},
      {"resume ignored",
       {},
       kResumeIgnored,
       u"this computer does not let a timer wake it",
       false,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto scheduler = std::make_shared<FakeTaskScheduler>();
    scheduler->AnswerRegistrations({row.answer});
    scheduler->AnswerWakeTimers(row.wake_answer);
    TaskSchedulerWakeTimer timer(AlarmTask(kProgram, kUser), FakeTaskScheduler::Seam(scheduler));
    ArmAlarm(timer, kWinterMorning);
    const auto report = AwaitReport(timer);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
    const std::u16string start = row.reason_start;
    if (row.system_words) {
      EXPECT_EQ(report->reason.rfind(start, 0), 0u) << ToUtf8(report->reason).value_or("?");
      EXPECT_GT(report->reason.size(), start.size()) << ToUtf8(report->reason).value_or("?");
      EXPECT_EQ(report->reason.find(u"error 0x"), std::u16string::npos)
          << "no words: " << ToUtf8(report->reason).value_or("?");
    } else {
      EXPECT_EQ(report->reason, start);
    }
    EXPECT_EQ(timer.OutlivesTheClock(), row.held);
    EXPECT_FALSE(timer.TakeReport());
  }
}

// One request at a time, in the order they were made; one that has not started gives way to a
// newer one, and only the latest one's answer is told, however the earlier ones went.
TEST(TaskSchedulerWakeTimerTest, RequestsGoOutInOrderAndTheNewestTakesTheWaitingOnesPlace) {
  const auto scheduler = std::make_shared<FakeTaskScheduler>();
  scheduler->Hang();
  scheduler->AnswerRegistrations({SchedulerAnswer{}, SchedulerAnswer{.result = E_ACCESSDENIED}});
  TaskSchedulerWakeTimer timer(AlarmTask(kProgram, kUser), FakeTaskScheduler::Seam(scheduler));
  ArmAlarm(timer, kWinterMorning);
  ASSERT_TRUE(scheduler->AwaitCalls(1));
  // Behind the one under way: each takes the place of the one before.
  ArmAlarm(timer, kWinterMorning + 86400);
  timer.Cancel();
  ArmAlarm(timer, kWinterMorning + 2 * 86400);
  EXPECT_FALSE(timer.TakeReport());

  scheduler->LetThrough(1);
  ASSERT_TRUE(scheduler->AwaitCalls(2));
  EXPECT_FALSE(timer.TakeReport()) << "the first request's answer was told as the latest's";
  scheduler->LetThrough(1);
  const auto report = AwaitReport(timer);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->outcome, WakeTimer::Outcome::kRefused);
  EXPECT_EQ(report->reason.rfind(u"the Task Scheduler refused the alarm's task: ", 0), 0u)
      << Narrow(Wide(report->reason));
  EXPECT_FALSE(timer.TakeReport());
  EXPECT_FALSE(timer.OutlivesTheClock()) << "the earlier registration counted for the refused one";
  EXPECT_EQ(scheduler->Calls(), (std::vector<std::string>{"register 2026-12-14T06:59:00Z",
                                                          "register 2026-12-16T06:59:00Z"}));
}

// The close waits for what was asked, within its bound: the requests still go out when the Task
// Scheduler answers in time, and a thread stuck in one that does not is left behind, to end by
// itself when the service wakes. Asked at the close whether the task holds, the timer waits for
// the answer within the same bound, and takes none as not held.
TEST(TaskSchedulerWakeTimerTest, CloseWaitsForTheRequestsWithinItsBoundAndLeavesAHungOneBehind) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  const auto seconds_since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  {
    SCOPED_TRACE("a slow service");
    const auto scheduler = std::make_shared<FakeTaskScheduler>();
    scheduler->TakeForEachCall(150ms);
    {
      TaskSchedulerWakeTimer timer(AlarmTask(kProgram, kUser), FakeTaskScheduler::Seam(scheduler));
      ArmAlarm(timer, kWinterMorning);
      ASSERT_TRUE(scheduler->AwaitCalls(1));
      timer.Cancel();
    }
    EXPECT_EQ(scheduler->Answered(), 2);
    EXPECT_EQ(scheduler->Calls(),
              (std::vector<std::string>{"register 2026-12-14T06:59:00Z", "delete"}));
  }
  for (const bool asked_whether_it_holds : {false, true}) {
    SCOPED_TRACE(asked_whether_it_holds ? "a hung service, asked whether the task holds"
                                        : "a hung service");
    const auto scheduler = std::make_shared<FakeTaskScheduler>();
    scheduler->Hang();
    Clock::time_point closing;
    {
      TaskSchedulerWakeTimer timer(AlarmTask(kProgram, kUser), FakeTaskScheduler::Seam(scheduler));
      ArmAlarm(timer, kWinterMorning);
      ASSERT_TRUE(scheduler->AwaitCalls(1));
      closing = Clock::now();
      if (asked_whether_it_holds) {
        EXPECT_FALSE(timer.OutlivesTheClock());
      }
    }
    const double closed_after = seconds_since(closing);
    // Half a second is the bound; the rest is for a busy machine.
    EXPECT_GE(closed_after, 0.45) << "the service was not given its half second";
    EXPECT_LT(closed_after, 1.0) << "the close waited for the hung service";
    EXPECT_EQ(scheduler->Answered(), 0);
    // The thread left behind goes on once the service answers, and ends.
    scheduler->LetThrough(1);
    EXPECT_TRUE(scheduler->AwaitAnswered(1));
  }
}

// The task as the Task Scheduler keeps it; nothing, with its answer, when it has none.
std::optional<std::wstring> RegisteredTaskXml(const std::wstring& name, HRESULT* answer) {
  // A BSTR has a length stored in front of its characters and must go back through SysFreeString;
  // delete would be given the wrong address.
  struct StringFreer {
    void operator()(BSTR text) const noexcept { ::SysFreeString(text); }
  };
  using String = std::unique_ptr<OLECHAR, StringFreer>;
  // Balances CoInitializeEx when it succeeded, which includes S_FALSE for a thread that had
  // already entered. Declared before the COM pointers, it is destroyed after them, so their last
  // Release still runs inside the apartment.
  struct Apartment {
    HRESULT entered = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~Apartment() {
      if (SUCCEEDED(entered)) {
        ::CoUninitialize();
      }
    }
  } const apartment;
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> root;
  ComPtr<IRegisteredTask> task;
  // Empty variants for server, user, domain and password connect to this computer as the current
  // user.
  VARIANT none;
  ::VariantInit(&none);
  const String root_path(::SysAllocString(L"\\"));
  const String task_name(::SysAllocString(name.c_str()));
  BSTR raw_xml = nullptr;
  // Each later step runs only if the one before it succeeded, so the result keeps the first
  // failure for the caller to compare.
  HRESULT result = ::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&service));
  if (SUCCEEDED(result))
    result = service->Connect(none, none, none, none);
  if (SUCCEEDED(result))
    result = service->GetFolder(root_path.get(), &root);
  if (SUCCEEDED(result))
    result = root->GetTask(task_name.get(), &task);
  if (SUCCEEDED(result))
    result = task->get_Xml(&raw_xml);
  // Takes ownership before the result is looked at, so no early return can leak the string. A null
  // string is not freed.
  const String xml(raw_xml);
  *answer = result;
  if (FAILED(result) || !xml) {
    return std::nullopt;
  }
  return std::wstring(xml.get(), ::SysStringLen(xml.get()));
}

// Whether the task is gone, once the wake timer's thread has had time to delete it: Wine's Task
// Scheduler takes seconds while its service starts.
bool TaskGoneWithin(const std::wstring& name, HRESULT* answer) {
  return testing::Eventually([&] { return !RegisteredTaskXml(name, answer); },
                             std::chrono::seconds(20));
}

// Wine stands in for the Task Scheduler: the real calls, with the test program as the program and
// the test's own user. Wine 8 keeps a registered task's settings but drops its trigger, its
// principal's user and logon type and its action's command, arguments and folder (it stores
// "<Triggers/>", an empty "<Principal>" and "<Exec/>"), and never runs a task: those are proved
// on the definition handed to it, above.
TEST(TaskSchedulerWakeTimerTest, RealTaskHoldsItsSettingsAndOutlivesTheTimerUntilAClockCancelsIt) {
  const std::wstring name = AlarmTask(L"", CurrentUserSid()).name();
  ASSERT_NE(CurrentUserSid(), L"");
  HRESULT answer = S_OK;
  {
    const auto timer = OpenSystemWakeTimer();
    ASSERT_NE(timer, nullptr);
    timer->Cancel();
    ASSERT_TRUE(TaskGoneWithin(name, &answer));
    EXPECT_EQ(answer, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    // The second request replaces the first: registered only once, it would be refused.
    for (const TimePoint instant : {kWinterMorning, kWinterMorning + 86400}) {
      ArmAlarm(*timer, instant);
      const auto report = AwaitReport(*timer);
      ASSERT_TRUE(report);
      const DWORD wake = WakeTimerAnswer();
      if (wake == ERROR_NOT_SUPPORTED || wake == kResumeIgnored) {
        EXPECT_EQ(report->reason, u"this computer does not let a timer wake it");
      } else {
        EXPECT_EQ(report->outcome, WakeTimer::Outcome::kArmed) << Narrow(Wide(report->reason));
      }
      EXPECT_TRUE(timer->OutlivesTheClock());
    }
  }
  // The clock's end leaves the task.
  const std::optional<std::wstring> kept = RegisteredTaskXml(name, &answer);
  ASSERT_TRUE(kept) << std::hex << answer;
  const std::optional<ElementTexts> texts = ReadElementTexts(*kept);
  ASSERT_TRUE(texts) << Narrow(*kept);
  for (const auto& [path, text] : kTaskSettings) {
    EXPECT_EQ(OnlyText(*texts, path), text) << Narrow(path);
  }

  // A later clock's Cancel deletes what an earlier one left; a second Cancel finds nothing.
  const auto later = OpenSystemWakeTimer();
  ASSERT_NE(later, nullptr);
  later->Cancel();
  EXPECT_TRUE(TaskGoneWithin(name, &answer));
  EXPECT_EQ(answer, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  later->Cancel();
  EXPECT_FALSE(later->OutlivesTheClock());
  EXPECT_FALSE(later->TakeReport());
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

// SetThreadExecutionState returns the state that was in force before the call, so the last line
// reads it by setting it. The state belongs to the thread, so the hold and this reading must share
// one.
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
  // The buffer starts as zeros and the call is told of one wchar_t less, 4094 bytes of 4096, so a
  // value stored without its terminator still ends inside it.
  wchar_t data[2048] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  DWORD type = 0;
  const LONG result = ::RegQueryValueExW(key, RunKeyLoginStart::kValueName, nullptr, &type,
                                         reinterpret_cast<BYTE*>(data), &size);
  ::RegCloseKey(key);
  // A value too long for the buffer also ends here and reads as missing.
  if (result != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(data);
}

// Creates the key when it is absent, and writes the same value name in whichever key it is given.
// A failed assertion leaves this helper alone; the calling test goes on.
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
  // The size counts the terminator: a text of two characters is stored as 6 bytes.
  SetValue(RunKeyLoginStart::kRunKey, REG_SZ, text.c_str(),
           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// In Wine's registry of the test prefix, for real.
TEST(RunKeyLoginStartTest, RunValueNamesThisProgramInQuotesUntilDisabled) {
  const auto login_start = OpenSystemLoginStart();
  ASSERT_NE(login_start, nullptr);
  // The registry outlasts a test run, so a value left by an earlier one is removed first.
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
  // Disabling again with the value already gone must go through quietly.
  login_start->Disable();
}

TEST(RunKeyLoginStartTest, ValueChangedElsewhereIsSeenAsTheSystemSeesIt) {
  wchar_t self[MAX_PATH * 4] = {};
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH * 4), 0u);
  const std::wstring program = self;
  // Windows paths ignore case, so an entry that differs in case alone still starts this program
  // and has to count as enabled.
  std::wstring shouted = program;
  for (auto& c : shouted) {
    c = static_cast<wchar_t>(::towupper(c));
  }
  // Both are twelve bytes long and differ in the first alone; the rest are zero because the
  // initializer leaves them out.
  const BYTE switched_off[12] = {3};
  const BYTE switched_on[12] = {2};
  struct Row {
    const char* name;
    std::function<void()> change;
    bool enabled;
  };
  // Deleting works through a RunKeyLoginStart with no program, since the value is found by its
  // name. The third row shows that quotes and a trailing argument do not matter either.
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
    // Each row starts from an enabled entry, so its result comes from its own change and not from
    // the row before.
    login_start.Enable();
    ASSERT_TRUE(login_start.Enabled());
    row.change();
    EXPECT_EQ(login_start.Enabled(), row.enabled);
    // Checking the entry again makes it start at the next log-in.
    login_start.Enable();
    EXPECT_TRUE(login_start.Enabled());
    // Enabling has to remove the switched-off mark as well. Were it left, the entry would stay off
    // however often the program wrote its Run value.
    EXPECT_EQ(RunValue(RunKeyLoginStart::kApprovedKey), std::nullopt);
  }
  // Leaves the user's registry without the test program's entry.
  login_start.Disable();
  EXPECT_EQ(RunValue(), std::nullopt);
}

}  // namespace
}  // namespace tockwell
