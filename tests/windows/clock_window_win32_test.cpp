#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clock/login_start.h"
#include "clock/wake_timer.h"
#include "core/local_time.h"
#include "core/registry_layout.h"
#include "platform/system/alarm_task.h"
#include "platform/system/session_clock.h"
#include "platform/system/task_scheduler_wake_timer.h"
#include "res/resource.h"
#include "tests/clock/fake_outputs.h"
#include "tests/support/memory_store.h"
#include "tests/windows/modal_script.h"
#include "ui/win32/mfc_tockwell_dlg_win32.h"

namespace tockwell::testing {
namespace {

constexpr const wchar_t* kCaption = L"Tockwell v1.08";
constexpr const wchar_t* kAboutCaption = L"About MFCTockwell";
constexpr const wchar_t* kBoxCaption = L"MFCTockwell";

using Step = ModalScript::Step;

// An entry of the main window's system menu as the user meets it.
struct SystemMenuEntry {
  std::wstring text;
  bool greyed = false;
  UINT command_above = 0;  // of the entry just above it; 0 for none
  bool separator_above = false;
};

std::optional<SystemMenuEntry> FindSystemMenuEntry(HWND main, UINT command) {
  HMENU menu = GetSystemMenu(main, FALSE);
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    if (GetMenuItemID(menu, position) != command) {
      continue;
    }
    SystemMenuEntry entry;
    wchar_t text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    entry.text = text;
    entry.greyed = (GetMenuState(menu, position, MF_BYPOSITION) & MF_GRAYED) != 0;
    if (position > 0) {
      entry.command_above = GetMenuItemID(menu, position - 1);
      entry.separator_above = (GetMenuState(menu, position - 1, MF_BYPOSITION) & MF_SEPARATOR) != 0;
    }
    return entry;
  }
  return std::nullopt;
}

// The system's list of programs started at log-in, as a flag the test may change behind the
// clock's back.
class FakeLoginStart final : public LoginStart {
 public:
  explicit FakeLoginStart(std::shared_ptr<bool> listed) : listed_(std::move(listed)) {}
  bool Enabled() const override { return *listed_; }
  void Enable() override { *listed_ = true; }
  void Disable() override { *listed_ = false; }

 private:
  std::shared_ptr<bool> listed_;
};

// The system's start request for the alarm, which the system keeps beyond the clock or not.
class FakeStartRequest final : public WakeTimer {
 public:
  explicit FakeStartRequest(bool outlives_the_clock) : outlives_the_clock_(outlives_the_clock) {}
  void Arm(TimePoint, const SystemStart&) override {}
  void Cancel() override {}
  std::optional<Report> TakeReport() override { return std::nullopt; }
  bool OutlivesTheClock() const override { return outlives_the_clock_; }

 private:
  bool outlives_the_clock_;
};

// The clock window over a store in memory, fake outputs and a wall clock that the test moves.
class ClockWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
  }

  void SetUp() override {
    EnsureStoredDefaults(store_);
    SetWallClock(7, 59, 58);
  }

  // A Monday.
  void SetWallClock(int hour, int minute, int second) {
    const auto instant = calendar_.ToTimePoint({2026, 12, 14, hour, minute, second});
    ASSERT_TRUE(instant);
    now_ = std::chrono::system_clock::time_point(std::chrono::seconds(*instant));
  }

  // From now on the wall clock goes on from where it was set, at the pace of real time.
  void LetTheWallClockRun() { running_since_ = std::chrono::steady_clock::now(); }

  std::chrono::system_clock::time_point WallClock() const {
    if (!running_since_) {
      return now_;
    }
    return now_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                      std::chrono::steady_clock::now() - *running_since_);
  }

  void Store(const char16_t* name, std::uint32_t value) {
    store_.Put(layout::kKeyPath, name, DwordValue(value));
  }
  // The alarm on, on Mondays only (the clock's first day is one), at that second.
  void StoreMondayAlarm(std::uint32_t hour, std::uint32_t minute, std::uint32_t second) {
    Store(u"alarm_on", 1);
    Store(u"Mo", 1);
    Store(u"alarm_hour", hour);
    Store(u"alarm_min", minute);
    Store(u"alarm_sec", second);
  }

  bool Logged(const std::string& call) const {
    return std::find(log_->calls.begin(), log_->calls.end(), call) != log_->calls.end();
  }

  ClockServices Services() {
    return ClockServices{.store = store_,
                         .calendar = calendar_,
                         .open_voice = [log = log_] { return std::make_unique<FakeVoice>(log); },
                         .open_sound = [log = log_] { return std::make_unique<FakeSound>(log); },
                         .wall_clock = [this] { return WallClock(); },
                         .pause = [log = log_](std::uint32_t) { log->Record("Pause"); },
                         .open_wake_timer = open_wake_timer_,
                         .open_login_start = open_login_start_};
  }

  // The system keeps the alarm's start request unless a test says otherwise.
  WakeTimerFactory open_wake_timer_ = [] { return std::make_unique<FakeStartRequest>(true); };
  LoginStartFactory open_login_start_;

  // Runs the window with the steps; the last step must close it.
  INT_PTR Run(std::vector<Step> steps) {
    window_ = std::make_unique<CMFCTockwellDlg>(Services());
    ModalScript script(std::move(steps));
    const INT_PTR result = window_->DoModal();
    EXPECT_TRUE(script.finished());
    // A quit message ends the modal loops on its way out and is left for the thread's own loop.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return result;
  }

  static HWND Main() { return FindDialog(kCaption); }

  static Step DisplayShows(const std::wstring& text) {
    return [text] {
      HWND main = Main();
      return main != nullptr && TextOf(GetDlgItem(main, IDC_TIME_DISPLAY)) == text;
    };
  }

  static Step ClickIn(const std::wstring& caption, int control) {
    return [caption, control] {
      HWND dialog = FindDialog(caption);
      if (dialog == nullptr) {
        return false;
      }
      PostClick(dialog, control);
      return true;
    };
  }

  static Step Exit() { return ClickIn(kCaption, IDCANCEL); }

  MemoryStore store_;
  SystemCalendar calendar_;
  std::shared_ptr<OutputLog> log_ = std::make_shared<OutputLog>();
  std::chrono::system_clock::time_point now_;
  std::optional<std::chrono::steady_clock::time_point> running_since_;
  std::unique_ptr<CMFCTockwellDlg> window_;
};

TEST_F(ClockWindowTest, ShowsItsControlsInTabOrderWithTheFocusOnSettings) {
  std::vector<ControlFacts> children;
  int focus = 0;
  HWND main = nullptr;
  LOGFONTW font{};
  HICON big_icon = nullptr;
  HICON small_icon = nullptr;
  Run({DisplayShows(L"07:59:58"),
       [&] {
         main = Main();
         children = ChildrenOf(main);
         focus = GetDlgCtrlID(GetFocus());
         auto display_font =
             reinterpret_cast<HFONT>(SendDlgItemMessageW(main, IDC_TIME_DISPLAY, WM_GETFONT, 0, 0));
         GetObjectW(display_font, sizeof(font), &font);
         big_icon = reinterpret_cast<HICON>(SendMessageW(main, WM_GETICON, ICON_BIG, 0));
         small_icon = reinterpret_cast<HICON>(SendMessageW(main, WM_GETICON, ICON_SMALL, 0));
         return true;
       },
       Exit()});
  const std::vector<ControlFacts> expected = {
      {IDOK, L"Button", L"Settings"},
      {IDCANCEL, L"Button", L"E&xit"},
      {IDC_TIME_DISPLAY, L"Static", L"07:59:58"},
      {IDC_STOP_SOUND, L"Button", L"Stop sound"},
  };
  EXPECT_EQ(children, expected);
  EXPECT_EQ(focus, IDOK);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"Arial");
  HDC screen = GetDC(nullptr);
  const int dots_per_inch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(font.lfHeight, -MulDiv(dots_per_inch, 40, 72));
  EXPECT_NE(big_icon, nullptr);
  EXPECT_NE(small_icon, nullptr);
}

// What Windows sends on a move to a monitor of another scale; Wine has one DPI, so the test
// sends it.
TEST_F(ClockWindowTest, DpiChangeTakesTheSuggestedRectangleAndMakesThe40PointFontAgain) {
  struct Row {
    int dots_per_inch;
    LONG font_height;  // 40 points in pixels, rounded
  };
  const Row rows[] = {{144, -80}, {120, -67}, {96, -53}};
  std::vector<std::pair<RECT, LONG>> seen;
  std::vector<RECT> suggested;
  Run({DisplayShows(L"07:59:58"),
       [&] {
         HWND main = Main();
         RECT original{};
         GetWindowRect(main, &original);
         for (const Row& row : rows) {
           const int width = MulDiv(original.right - original.left, row.dots_per_inch, 96);
           const int height = MulDiv(original.bottom - original.top, row.dots_per_inch, 96);
           RECT rectangle{original.left + 10, original.top + 20, original.left + 10 + width,
                          original.top + 20 + height};
           suggested.push_back(rectangle);
           SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(row.dots_per_inch, row.dots_per_inch),
                        reinterpret_cast<LPARAM>(&rectangle));
           RECT now{};
           GetWindowRect(main, &now);
           LOGFONTW font{};
           GetObjectW(reinterpret_cast<HFONT>(
                          SendDlgItemMessageW(main, IDC_TIME_DISPLAY, WM_GETFONT, 0, 0)),
                      sizeof(font), &font);
           seen.emplace_back(now, font.lfHeight);
         }
         return true;
       },
       Exit()});
  ASSERT_EQ(seen.size(), std::size(rows));
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(rows[i].dots_per_inch);
    const auto& [rectangle, font_height] = seen[i];
    EXPECT_TRUE(EqualRect(&rectangle, &suggested[i]))
        << rectangle.left << ',' << rectangle.top << ' ' << rectangle.right << ','
        << rectangle.bottom;
    EXPECT_EQ(font_height, rows[i].font_height);
  }
}

TEST_F(ClockWindowTest, TimerTicksTheDisplayEachSecond) {
  Run({DisplayShows(L"07:59:58"),
       [this] {
         SetWallClock(7, 59, 59);
         return true;
       },
       DisplayShows(L"07:59:59"),
       [this] {
         SetWallClock(8, 0, 0);
         return true;
       },
       DisplayShows(L"08:00:00"), Exit()});
}

TEST_F(ClockWindowTest, SystemMenuEndsItsOwnEntriesWithTheAboutEntry) {
  std::wstring entry;
  bool separator_before = false;
  Run({[&] {
         HWND main = Main();
         if (main == nullptr) {
           return false;
         }
         if (const auto about = FindSystemMenuEntry(main, WindowMenu::kAbout)) {
           entry = about->text;
           separator_before = about->separator_above;
         }
         return true;
       },
       Exit()});
  EXPECT_EQ(entry, L"&About MFCTockwell...");
  EXPECT_TRUE(separator_before);
}

TEST_F(ClockWindowTest, WindowMenuCommandsSixteenToThirtyOneOpenTheAboutBox) {
  for (const WPARAM command : {WPARAM{0x0010}, WPARAM{0x0013}, WPARAM{0x001F}}) {
    SCOPED_TRACE(command);
    std::vector<ControlFacts> children;
    DWORD icon_style = 0;
    HWND owner = nullptr;
    Run({[command] {
           HWND main = Main();
           return main != nullptr && PostMessageW(main, WM_SYSCOMMAND, command, 0);
         },
         [&] {
           HWND about = FindDialog(kAboutCaption);
           if (about == nullptr) {
             return false;
           }
           children = ChildrenOf(about);
           icon_style = static_cast<DWORD>(GetWindowLongW(GetWindow(about, GW_CHILD), GWL_STYLE));
           owner = GetWindow(about, GW_OWNER);
           PostClick(about, IDOK);
           return true;
         },
         [] { return FindDialog(kAboutCaption) == nullptr; }, Exit()});
    // The icon's text is its resource number; the style says what it shows.
    ASSERT_FALSE(children.empty());
    children[0].text.clear();
    const std::vector<ControlFacts> expected = {
        {-1, L"Static", L""},
        {-1, L"Static", L"Tockwell, Version 1.08"},
        {-1, L"Static", L"Copyright \u00A9 2026 Quillon"},
        {IDOK, L"Button", L"OK"},
    };
    EXPECT_EQ(children, expected);
    EXPECT_EQ(icon_style & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
    EXPECT_NE(owner, nullptr);
  }
}

TEST_F(ClockWindowTest, ClosingInAnyWaySavesTheSettings) {
  struct Row {
    const char* name;
    std::function<void(HWND)> close;
  };
  const Row rows[] = {
      {"Exit button", [](HWND main) { PostClick(main, IDCANCEL); }},
      {"Esc", [](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); }},
      {"close box", [](HWND main) { PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"end of the session",
       [](HWND main) {
         EXPECT_TRUE(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
         SendMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Store(u"alarm_hour", 6);
    Run({DisplayShows(L"07:59:58"), [&] {
           // Loaded by now: what the store holds from here on is what closing wrote.
           store_.Remove(layout::kKeyPath, u"Mo");
           Store(u"alarm_hour", 9);
           row.close(Main());
           return true;
         }});
    EXPECT_EQ(store_.Get(layout::kKeyPath, u"Mo"), DwordValue(0));
    EXPECT_EQ(store_.Get(layout::kKeyPath, u"alarm_hour"), DwordValue(6));
  }
}

// Closes each box that the clock shows, whichever modal loop the thread is in (the steps of a
// script cannot act while one of them waits for a box), and keeps its text.
class BoxCloser {
 public:
  BoxCloser() {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, 25, Beat);
  }
  ~BoxCloser() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  BoxCloser(const BoxCloser&) = delete;
  BoxCloser& operator=(const BoxCloser&) = delete;

  const std::vector<std::wstring>& texts() const { return texts_; }

 private:
  static void CALLBACK Beat(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindDialog(kBoxCaption);
    if (active_ == nullptr || box == nullptr || box == active_->last_) {
      return;
    }
    active_->last_ = box;
    active_->texts_.push_back(TextOf(GetDlgItem(box, 0xFFFF)));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }

  static inline BoxCloser* active_ = nullptr;
  UINT_PTR timer_ = 0;
  HWND last_ = nullptr;
  std::vector<std::wstring> texts_;
};

// With the alarm on and nothing that will start the clock for it, a close the user makes says so
// once, in a box with the engine's words; the session's end, which nothing may hold up, shows none.
TEST_F(ClockWindowTest, AlarmNotHeldIsToldInABoxAtTheUsersCloseAndNeverAtTheSessionsEnd) {
  struct Row {
    const char* name;
    bool held_by_the_system;
    std::function<void(HWND)> close;
    bool box;
  };
  const auto exit = [](HWND main) { PostClick(main, IDCANCEL); };
  const Row rows[] = {
      {"Exit button", false, exit, true},
      {"Esc", false, [](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); }, true},
      {"close box", false, [](HWND main) { PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0); }, true},
      // The context code: Alt is down.
      {"Alt+F4", false, [](HWND) { PostMessageW(GetFocus(), WM_SYSKEYDOWN, VK_F4, 1 << 29); },
       true},
      {"end of the session", false,
       [](HWND main) {
         EXPECT_TRUE(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
         SendMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       },
       false},
      {"held by the system", true, exit, false},
  };
  Store(u"alarm_on", 1);
  Store(u"Mo", 1);
  Store(u"alarm_hour", 8);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open_wake_timer_ = [held = row.held_by_the_system] {
      return std::make_unique<FakeStartRequest>(held);
    };
    const BoxCloser boxes;
    Run({DisplayShows(L"07:59:58"), [&] {
           row.close(Main());
           return true;
         }});
    EXPECT_EQ(boxes.texts(),
              row.box ? std::vector<std::wstring>{L"The alarm will not ring while Tockwell is "
                                                  L"closed: this system cannot start Tockwell for "
                                                  L"it. Start Tockwell again before the alarm is "
                                                  L"due."}
                      : std::vector<std::wstring>{});
  }
}

// What another thread sees of the window while it watches: the display's text, and how long the
// window took to answer for it (WM_GETTEXT, which only the window's own thread answers).
struct WindowSighting {
  std::chrono::steady_clock::time_point asked;
  std::wstring display;
  std::chrono::steady_clock::duration answer{};
  bool answered = false;
};

// The clock's main window of this process, found from any thread; null while there is none.
HWND ClockWindowOfThisProcess() {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumWindows(
      [](HWND window, LPARAM context) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && TextOf(window) == kCaption) {
          reinterpret_cast<Search*>(context)->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Watches the display from a thread of its own, as a user at the screen would: from the moment
// the window comes up, for `span`.
class DisplayWatch {
 public:
  explicit DisplayWatch(std::chrono::milliseconds span) : thread_([this, span] { Watch(span); }) {}
  ~DisplayWatch() { thread_.join(); }
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  bool done() const { return done_; }
  // Once done.
  std::vector<WindowSighting> sightings() const { return sightings_; }

 private:
  void Watch(std::chrono::milliseconds span) {
    using namespace std::chrono_literals;
    HWND display = nullptr;
    for (int wait = 0; wait < 500 && display == nullptr; ++wait) {
      if (HWND main = ClockWindowOfThisProcess()) {
        display = GetDlgItem(main, IDC_TIME_DISPLAY);
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    const auto until = std::chrono::steady_clock::now() + span;
    while (display != nullptr && std::chrono::steady_clock::now() < until) {
      WindowSighting sighting;
      sighting.asked = std::chrono::steady_clock::now();
      wchar_t text[32] = {};
      DWORD_PTR copied = 0;
      // Longer than any hang here, so that a held window's whole wait shows.
      sighting.answered =
          SendMessageTimeoutW(display, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                              SMTO_NORMAL, 15000, &copied) != 0;
      sighting.answer = std::chrono::steady_clock::now() - sighting.asked;
      sighting.display = text;
      sightings_.push_back(std::move(sighting));
      std::this_thread::sleep_for(50ms);
    }
    done_ = true;
  }

  std::vector<WindowSighting> sightings_;
  std::atomic<bool> done_ = false;
  std::thread thread_;
};

// The longest that the display showed one text, how many it showed, and the window's slowest
// answer, over the sightings.
struct DisplayPace {
  std::chrono::steady_clock::duration longest_unchanged{};
  int texts_shown = 0;
  std::chrono::steady_clock::duration slowest_answer{};
  bool always_answered = true;
};

DisplayPace PaceOf(const std::vector<WindowSighting>& sightings) {
  DisplayPace pace;
  if (sightings.empty()) {
    return pace;
  }
  // A text is seen when the window answers with it; a question it left unanswered shows nothing
  // new.
  auto shown_since = sightings.front().asked;
  std::optional<std::wstring> shown;
  for (const WindowSighting& sighting : sightings) {
    pace.always_answered = pace.always_answered && sighting.answered;
    pace.slowest_answer = std::max(pace.slowest_answer, sighting.answer);
    const auto seen = sighting.asked + sighting.answer;
    if (sighting.answered && sighting.display != shown) {
      if (shown) {
        pace.longest_unchanged = std::max(pace.longest_unchanged, seen - shown_since);
      }
      shown = sighting.display;
      shown_since = seen;
      ++pace.texts_shown;
    }
  }
  const WindowSighting& last = sightings.back();
  pace.longest_unchanged = std::max(pace.longest_unchanged, last.asked + last.answer - shown_since);
  return pace;
}

constexpr std::chrono::seconds kTaskSchedulerHang{10};

// The Task Scheduler's calls go to a worker of their own: a Task Scheduler that does not answer
// for ten seconds (its service starting, or hung) leaves the clock showing each second, and the
// window answering, all along.
TEST_F(ClockWindowTest, TaskSchedulerThatHangsTenSecondsHoldsUpNeitherTheDisplayNorTheWindow) {
  using namespace std::chrono_literals;
  // Held by the worker's copies of the seam too, which may outlive the window.
  const auto calls = std::make_shared<std::atomic<int>>(0);
  const auto hang = [calls] {
    ++*calls;
    std::this_thread::sleep_for(kTaskSchedulerHang);
    return SchedulerAnswer{};
  };
  open_wake_timer_ = [hang] {
    return std::make_unique<TaskSchedulerWakeTimer>(
        AlarmTask(L"C:\\Program Files\\Tockwell\\MFCTockwell.exe",
                  L"S-1-5-21-1004336348-1177238915-682003330-1001"),
        TaskSchedulerCalls{
            .register_task = [hang](const std::wstring&, const std::wstring&) { return hang(); },
            .delete_task = [hang](const std::wstring&) { return hang(); },
            .wake_timer_answer = [] { return DWORD{ERROR_SUCCESS}; }});
  };
  // The alarm is on: the clock registers its task at the first tick, which the watch sees.
  Store(u"alarm_on", 1);
  Store(u"Mo", 1);
  Store(u"alarm_hour", 9);
  LetTheWallClockRun();
  const BoxCloser boxes;
  // A second beyond the hang, to see its end.
  DisplayWatch watch(kTaskSchedulerHang + 1s);
  const auto halfway = std::chrono::steady_clock::now() + kTaskSchedulerHang / 2;
  // Each step waits ten seconds at most.
  Run({[&] { return std::chrono::steady_clock::now() >= halfway; }, [&] { return watch.done(); },
       Exit()});
  const DisplayPace pace = PaceOf(watch.sightings());
  EXPECT_EQ(*calls, 1) << "the task was not registered, or not once";
  const auto milliseconds = [](std::chrono::steady_clock::duration span) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
  };
  std::printf(
      "over the hang: one text shown for %lld ms at most, %d texts, slowest answer %lld ms\n",
      milliseconds(pace.longest_unchanged), pace.texts_shown, milliseconds(pace.slowest_answer));
  // A tick comes just after each second; a window held by the Task Scheduler would show one
  // second for the whole hang. The margin is for a busy machine's late tick.
  EXPECT_LT(pace.longest_unchanged, 2500ms);
  EXPECT_GE(pace.texts_shown, 8);
  // A window that dispatches its messages answers in milliseconds; the margin is for a busy
  // machine, far short of the hang.
  EXPECT_TRUE(pace.always_answered);
  EXPECT_LT(pace.slowest_answer, 1000ms);
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{}) << "the hang was over by the close";
}

// A later start of the clock tells the running one why it came: the user's brings the window back,
// the Task Scheduler's for the alarm leaves it as it is. Either way the clock answers.
TEST_F(ClockWindowTest, LaterStartBringsTheWindowBackOnlyWhenTheUserStartedIt) {
  struct Row {
    const char* name;
    SessionClockRequest request;
    bool restored;
  };
  const Row rows[] = {
      {"the user's start", SessionClockRequest::kComeForward, true},
      {"the start for the alarm", SessionClockRequest::kStayAsItIs, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LRESULT answer = 0;
    bool minimised = false;
    Run({DisplayShows(L"07:59:58"),
         [&] {
           ShowWindow(Main(), SW_MINIMIZE);
           answer =
               SendMessageW(Main(), SessionClockMessage(), static_cast<WPARAM>(row.request), 0);
           minimised = IsIconic(Main()) != FALSE;
           return true;
         },
         Exit()});
    EXPECT_EQ(answer, kClockAnswered);
    EXPECT_EQ(minimised, !row.restored);
  }
}

TEST_F(ClockWindowTest, RingingAlarmRestoresTheWindowAndStopSoundSilencesIt) {
  StoreMondayAlarm(7, 59, 59);
  store_.Put(layout::kKeyPath, u"sound_file", StringValue(u"ring.mp3"));
  bool restored = false;
  Run({DisplayShows(L"07:59:58"),
       [this] {
         ShowWindow(Main(), SW_MINIMIZE);
         SetWallClock(7, 59, 59);
         return true;
       },
       [this, &restored] {
         if (window_->tick_flags().ringing != 1) {
           return false;
         }
         restored = !IsIconic(Main());
         return true;
       },
       ClickIn(kCaption, IDC_STOP_SOUND), [this] { return window_->tick_flags().ringing == 0; },
       Exit()});
  EXPECT_TRUE(Logged("Start ring.mp3"));
  EXPECT_TRUE(Logged("Stop"));
  EXPECT_TRUE(restored) << "a minimised window stays down while the alarm rings";
}

// While the alarm rings, Enter or Space silences it: the focus is on "Stop sound", and goes back
// where it was when the ring ends.
TEST_F(ClockWindowTest, FocusIsOnStopSoundWhileTheAlarmRingsAndGoesBackAfter) {
  struct Row {
    const char* name;
    int focus_before;
    std::function<void(HWND)> end;
  };
  const Row rows[] = {
      {"Enter, from Settings", IDOK,
       [](HWND) { PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0); }},
      {"Space, from E&xit", IDCANCEL,
       [](HWND) {
         PostMessageW(GetFocus(), WM_KEYDOWN, VK_SPACE, 0);
         PostMessageW(GetFocus(), WM_KEYUP, VK_SPACE, 0);
       }},
      {"snoozed", IDOK,
       [](HWND main) { PostMessageW(main, WM_SYSCOMMAND, WindowMenu::kSnooze, 0); }},
  };
  StoreMondayAlarm(7, 59, 59);
  store_.Put(layout::kKeyPath, u"sound_file", StringValue(u"ring.mp3"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetWallClock(7, 59, 58);
    int focus_ringing = 0;
    int focus_after = 0;
    Run({DisplayShows(L"07:59:58"),
         [&] {
           SendMessageW(Main(), WM_NEXTDLGCTL,
                        reinterpret_cast<WPARAM>(GetDlgItem(Main(), row.focus_before)), TRUE);
           SetWallClock(7, 59, 59);
           return true;
         },
         [&] {
           if (window_->tick_flags().ringing != 1) {
             return false;
           }
           focus_ringing = GetDlgCtrlID(GetFocus());
           row.end(Main());
           return true;
         },
         [&] {
           if (window_->tick_flags().ringing != 0) {
             return false;
           }
           focus_after = GetDlgCtrlID(GetFocus());
           return true;
         },
         Exit()});
    EXPECT_EQ(focus_ringing, IDC_STOP_SOUND);
    EXPECT_EQ(focus_after, row.focus_before);
  }
}

std::wstring MenuText(HWND main, int command) {
  wchar_t text[128] = {};
  GetMenuStringW(GetSystemMenu(main, FALSE), static_cast<UINT>(command), text, 128, MF_BYCOMMAND);
  return text;
}

// The window's two tooltips: the display's, and the balloon of a note.
struct Tips {
  std::wstring display;
  std::wstring note;
  bool note_shown = false;
};

BOOL CALLBACK CollectTips(HWND window, LPARAM found) {
  if (ClassOf(window) != TOOLTIPS_CLASSW) {
    return TRUE;
  }
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  if (!SendMessageW(window, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool))) {
    return TRUE;
  }
  wchar_t text[256] = {};
  tool.lpszText = text;
  SendMessageW(window, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
  auto* tips = reinterpret_cast<Tips*>(found);
  if ((GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) != 0) {
    tips->note = text;
    tips->note_shown = IsWindowVisible(window) != FALSE;
  } else {
    tips->display = text;
  }
  return TRUE;
}

Tips TipsOfThread() {
  Tips tips;
  EnumThreadWindows(GetCurrentThreadId(), CollectTips, reinterpret_cast<LPARAM>(&tips));
  return tips;
}

// The window menu's entry opens the options over the clock's own; OK hands the edited ones to the
// clock, whose snooze entry follows at once, and which keeps them at the close.
TEST_F(ClockWindowTest, AlarmOptionsFromTheWindowMenuReachTheClockAndAreKept) {
  store_.Put(layout::kOptionsKeyPath, layout::kSnoozeMinutes, DwordValue(5));
  std::wstring entry_before;
  std::wstring shown;
  std::wstring entry_after;
  Run({DisplayShows(L"07:59:58"),
       [&] {
         entry_before = MenuText(Main(), WindowMenu::kAlarmOptions);
         return PostMessageW(Main(), WM_SYSCOMMAND, WindowMenu::kAlarmOptions, 0) != 0;
       },
       [&] {
         HWND options = FindDialog(L"Alarm options");
         if (options == nullptr) {
           return false;
         }
         shown = TextOf(GetDlgItem(options, IDC_SNOOZE_MINUTES));
         SetDlgItemTextW(options, IDC_SNOOZE_MINUTES, L"25");
         PostClick(options, IDOK);
         return true;
       },
       [&] {
         if (FindDialog(L"Alarm options") != nullptr) {
           return false;
         }
         entry_after = MenuText(Main(), WindowMenu::kSnooze);
         return true;
       },
       Exit()});
  EXPECT_EQ(entry_before, L"Alarm &options...");
  EXPECT_EQ(shown, L"5");
  EXPECT_EQ(entry_after, L"S&nooze 25 minutes");
  EXPECT_EQ(store_.Get(layout::kOptionsKeyPath, layout::kSnoozeMinutes), DwordValue(25));
}

// The display's tooltip says when the alarm rings next, and follows the skip entry, whose text
// names the ring it skips.
TEST_F(ClockWindowTest, DisplayTooltipTellsTheNextRingAndTheSkipEntryNamesIt) {
  Store(u"alarm_on", 1);
  Store(u"Mo", 1);
  Store(u"Tu", 1);
  Store(u"alarm_hour", 9);
  Store(u"alarm_min", 30);
  Store(u"alarm_sec", 0);
  std::wstring tip_before;
  std::wstring entry_before;
  std::wstring tip_after;
  bool checked_after = false;
  Run({DisplayShows(L"07:59:58"),
       [&] {
         tip_before = TipsOfThread().display;
         entry_before = MenuText(Main(), WindowMenu::kSkipNextAlarm);
         return PostMessageW(Main(), WM_SYSCOMMAND, WindowMenu::kSkipNextAlarm, 0) != 0;
       },
       [&] {
         tip_after = TipsOfThread().display;
         checked_after =
             (GetMenuState(GetSystemMenu(Main(), FALSE), WindowMenu::kSkipNextAlarm, MF_BYCOMMAND) &
              MF_CHECKED) != 0;
         return tip_after != tip_before;
       },
       Exit()});
  EXPECT_EQ(tip_before, L"Next alarm: Mon 09:30");
  EXPECT_EQ(entry_before, L"S&kip the alarm of Mon 09:30");
  EXPECT_EQ(tip_after, L"Next alarm: Tue 09:30");
  EXPECT_TRUE(checked_after);
}

// A ring that nobody answers stops by itself after its minutes: no box, which would wait over an
// empty room, but a balloon at the display that stays until the user comes back to the window.
TEST_F(ClockWindowTest, UnansweredRingLeavesANoteInABalloonAndNoBox) {
  store_.Put(layout::kOptionsKeyPath, layout::kRingMinutes, DwordValue(1));
  StoreMondayAlarm(7, 59, 59);
  store_.Put(layout::kKeyPath, u"sound_file", StringValue(u"ring.mp3"));
  Tips after_ring;
  std::size_t dialogs = 0;
  Tips after_click;
  Run({DisplayShows(L"07:59:58"),
       [this] {
         SetWallClock(7, 59, 59);
         return true;
       },
       [this] { return window_->tick_flags().ringing == 1; },
       [this] {
         SetWallClock(8, 0, 59);
         return true;
       },
       [&] {
         if (window_->tick_flags().ringing != 0) {
           return false;
         }
         after_ring = TipsOfThread();
         dialogs = ThreadDialogs().size();
         return PostMessageW(Main(), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2)) != 0;
       },
       [&] {
         after_click = TipsOfThread();
         return !after_click.note_shown;
       },
       Exit()});
  EXPECT_EQ(after_ring.note, L"The alarm at 07:59:59 rang unanswered for 1 minute.");
  EXPECT_TRUE(after_ring.note_shown);
  EXPECT_EQ(dialogs, 1u) << "a box came up";
  EXPECT_FALSE(after_click.note_shown) << "the note stayed after the user came back";
}

// The alarm at 07:59:59, snoozed from the window menu, rings again at 08:09:59.
TEST_F(ClockWindowTest, WindowMenuSnoozeIsGreyedWhileSilentAndSnoozesTheRingingAlarm) {
  StoreMondayAlarm(7, 59, 59);
  store_.Put(layout::kKeyPath, u"sound_file", StringValue(u"ring.mp3"));
  const auto snooze_entry = [] {
    return FindSystemMenuEntry(Main(), WindowMenu::kSnooze).value_or(SystemMenuEntry{});
  };
  const auto starts = [this] {
    return std::count(log_->calls.begin(), log_->calls.end(), "Start ring.mp3");
  };
  const auto greyed_when = [&](int ringing, bool greyed) -> Step {
    return [this, &snooze_entry, ringing, greyed] {
      return window_->tick_flags().ringing == ringing && snooze_entry().greyed == greyed;
    };
  };
  SystemMenuEntry silent;
  Run({DisplayShows(L"07:59:58"),
       [&] {
         silent = snooze_entry();
         SetWallClock(7, 59, 59);
         return true;
       },
       greyed_when(1, false),
       [] { return PostMessageW(Main(), WM_SYSCOMMAND, WindowMenu::kSnooze, 0) != 0; },
       greyed_when(0, true),
       [this] {
         SetWallClock(8, 9, 58);
         return true;
       },
       DisplayShows(L"08:09:58"),
       [&] {
         EXPECT_EQ(starts(), 1) << "nothing rang before the snoozed second";
         return true;
       },
       [this] {
         SetWallClock(8, 9, 59);
         return true;
       },
       greyed_when(1, false), ClickIn(kCaption, IDC_STOP_SOUND), greyed_when(0, true), Exit()});
  EXPECT_EQ(silent.text, L"S&nooze 10 minutes");
  EXPECT_EQ(silent.command_above, WindowMenu::kAbout);
  EXPECT_TRUE(silent.greyed);
  EXPECT_EQ(starts(), 2) << "the snoozed ring, ten minutes on";
}

// The check shows the system's list as it is when the menu opens, changed elsewhere or not.
TEST_F(ClockWindowTest, WindowMenuStartAtLoginShowsTheSystemsListAndChangesIt) {
  const auto listed = std::make_shared<bool>(false);
  open_login_start_ = [listed] { return std::make_unique<FakeLoginStart>(listed); };
  const auto checked_as_the_menu_opens = [] {
    HMENU menu = GetSystemMenu(Main(), FALSE);
    SendMessageW(Main(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
    return (GetMenuState(menu, WindowMenu::kStartAtLogin, MF_BYCOMMAND) & MF_CHECKED) != 0;
  };
  std::wstring text;
  bool checked_at_first = true;
  bool checked_once_listed_elsewhere = false;
  Run({DisplayShows(L"07:59:58"),
       [&] {
         wchar_t buffer[64] = {};
         GetMenuStringW(GetSystemMenu(Main(), FALSE), WindowMenu::kStartAtLogin, buffer, 64,
                        MF_BYCOMMAND);
         text = buffer;
         checked_at_first = checked_as_the_menu_opens();
         *listed = true;
         checked_once_listed_elsewhere = checked_as_the_menu_opens();
         return PostMessageW(Main(), WM_SYSCOMMAND, WindowMenu::kStartAtLogin, 0) != 0;
       },
       [&] { return !*listed; },
       [] { return PostMessageW(Main(), WM_SYSCOMMAND, WindowMenu::kStartAtLogin, 0) != 0; },
       [&] { return *listed; }, Exit()});
  EXPECT_EQ(text, L"&Start at log-in");
  EXPECT_FALSE(checked_at_first);
  EXPECT_TRUE(checked_once_listed_elsewhere);
}

TEST_F(ClockWindowTest, ClockGoesOnWhileTheSoundErrorIsShown) {
  log_->sound_starts = false;
  StoreMondayAlarm(7, 59, 59);
  std::wstring message;
  Run({DisplayShows(L"07:59:58"),
       [this] {
         SetWallClock(7, 59, 59);
         return true;
       },
       [] { return FindDialog(kBoxCaption) != nullptr; },
       [this] {
         SetWallClock(8, 0, 0);
         return true;
       },
       DisplayShows(L"08:00:00"),
       [&] {
         HWND box = FindDialog(kBoxCaption);
         message = TextOf(GetDlgItem(box, 0xFFFF));
         PostMessageW(box, WM_COMMAND, IDOK, 0);
         return true;
       },
       [] { return FindDialog(kBoxCaption) == nullptr; }, Exit()});
  EXPECT_TRUE(Logged("Pause"));
  EXPECT_FALSE(message.empty());
}

TEST_F(ClockWindowTest, SettingsTakeEffectOnOkOnly) {
  for (const int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    Store(u"Su", 0);
    Run({DisplayShows(L"07:59:58"), ClickIn(kCaption, IDOK), ClickIn(L"Settings", IDC_SUNDAY),
         [] {
           HWND settings = FindDialog(L"Settings");
           return IsDlgButtonChecked(settings, IDC_SUNDAY) == BST_CHECKED;
         },
         ClickIn(L"Settings", button), [] { return FindDialog(L"Settings") == nullptr; }, Exit()});
    EXPECT_EQ(window_->settings().days[6], button == IDOK ? 1 : 0);
  }
}

// OK keeps an alarm that no weekday lets ring, as the dialog's rule allows, and the window says so
// once in a box with the engine's words; an OK that leaves it so says nothing more.
TEST_F(ClockWindowTest, AlarmSwitchedOnWithNoWeekdayIsKeptAndToldOnce) {
  const BoxCloser boxes;
  Run({DisplayShows(L"07:59:58"), ClickIn(kCaption, IDOK), ClickIn(L"Settings", IDC_ALARM_ON),
       ClickIn(L"Settings", IDOK), [] { return FindDialog(L"Settings") == nullptr; },
       ClickIn(kCaption, IDOK), ClickIn(L"Settings", IDOK),
       [] { return FindDialog(L"Settings") == nullptr; }, Exit()});
  EXPECT_EQ(boxes.texts(), std::vector<std::wstring>{L"The alarm is on, but no weekday is ticked: "
                                                     L"it will not ring until you tick a day in "
                                                     L"Settings."});
  EXPECT_EQ(window_->settings().alarm_on, 1);
  EXPECT_EQ(window_->settings().days, (std::array<std::int32_t, 7>{}));
}

// A save that fails while the session ends shows no box, which would hold up the log-off: it goes
// to standard error. At a close the user makes, the box stays.
TEST_F(ClockWindowTest, SaveThatFailsAtTheSessionsEndShowsNoBox) {
  const std::wstring save_failed =
      L"The settings could not be saved: the registry key HKEY_CURRENT_USER\\Software\\Quillon\\"
      L"Tockwell: Access is denied.";
  struct Row {
    const char* name;
    std::function<void(HWND)> close;
    std::vector<std::wstring> boxes;
    bool on_standard_error;
  };
  const Row rows[] = {
      {"Exit button", [](HWND main) { PostClick(main, IDCANCEL); }, {save_failed}, false},
      {"end of the session",
       [](HWND main) {
         EXPECT_TRUE(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
         SendMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
       },
       {},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BoxCloser boxes;
    ::testing::internal::CaptureStderr();
    Run({DisplayShows(L"07:59:58"), [&] {
           store_.FailOpens(
               -1,
               "the registry key HKEY_CURRENT_USER\\Software\\Quillon\\Tockwell: Access is denied",
               false);
           row.close(Main());
           return true;
         }});
    const std::string said = ::testing::internal::GetCapturedStderr();
    store_.FailOpens(0, {});
    EXPECT_EQ(boxes.texts(), row.boxes);
    EXPECT_EQ(said.find("MFCTockwell: The settings could not be saved: the registry key "
                        "HKEY_CURRENT_USER\\Software\\Quillon\\Tockwell: Access is denied.") !=
                  std::string::npos,
              row.on_standard_error)
        << said;
  }
}

}  // namespace
}  // namespace tockwell::testing
