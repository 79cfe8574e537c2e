#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clock/alarm_clock.h"
#include "clock/output_devices.h"
#include "core/text.h"
#include "tests/outputs/child_process.h"
#include "tests/outputs/eventually.h"
#include "tests/outputs/scoped_environment.h"
#include "tests/outputs/sound_capture.h"
#include "tests/outputs/test_files.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::u16string kNoDeviceMessage =
    u"No sound device could be opened. \nPlease check the computer's sound output.";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class RecordingView final : public ClockView {
 public:
  void ShowTime(const std::u16string&) override {}
  void ShowError(const std::u16string& message) override { errors.push_back(message); }
  void AlarmStarted() override { ++alarms_started; }
  void AlarmStopped() override {}
  void ShowMissedAlarm(const std::u16string&) override {}
  void SnoozeChanged(const std::optional<LocalTimeFields>&) override {}
  void ShowCannotWake(const std::u16string&) override {}
  void ShowAlarmNotHeld(const std::u16string&) override {}
  void ShowWarning(const std::u16string&) override {}
  void ShowFailureAtSessionEnd(const std::u16string&) override {}
  void ShowAbout() override {}
  void ShowAlarmOptions() override {}
  void NextRingChanged(const std::u16string&) override {}
  void ShowUnanswered(const std::u16string&) override {}
  void MenuChanged() override {}

  std::vector<std::u16string> errors;
  int alarms_started = 0;
};

// The clock with the real voice and sound, each reaching a service of the test's own that the
// test freezes (SIGSTOP) as a service that stops answering. The alarm and a spoken hour are both
// due at 09:00:00.
class StuckServicesTest : public ::testing::Test {
 protected:
  StuckServicesTest() {
    std::filesystem::create_directory(folder_.path() / "log");
    EnsureStoredDefaults(store_);
    AlarmSettings settings;
    settings.alarm_on = 1;
    settings.days[0] = 1;
    settings.talk = 1;
    settings.alarm_time = Local(9, 0, 0);
    settings.sound_file = FromUtf8(tone_.string());
    SaveSettings(store_, calendar_, settings);
  }
  ~StuckServicesTest() override {
    clock_.reset();
    speech_.Signal(SIGCONT);
    sound_.Resume();
  }

  TimePoint Local(int hour, int minute, int second) const {
    return *calendar_.ToTimePoint({2026, 12, 14, hour, minute, second});
  }
  // The service listens only once its modules are loaded, seconds later on a loaded machine. A
  // clock that speaks before then reports the service as missing, which is not under test here.
  bool SpeechServiceReady() const {
    return testing::Eventually([this] { return std::filesystem::exists(socket_); }, 20000ms);
  }

  // Builds and initialises the clock; how long that took.
  double Open() {
    const Clock::time_point began = Clock::now();
    clock_ = std::make_unique<AlarmClock>(ClockServices{
                                              .store = store_,
                                              .calendar = calendar_,
                                              .open_voice = OpenSpeechServiceVoice,
                                              .open_sound = OpenAlarmPlayer,
                                              .wall_clock = [this] { return now_; },
                                              .pause = [](std::uint32_t) {},
                                          },
                                          view_);
    clock_->Initialise();
    return SecondsSince(began);
  }
  // One tick at the given local time; how long it took.
  double TickAt(int hour, int minute, int second) {
    now_ = std::chrono::system_clock::time_point(std::chrono::seconds(Local(hour, minute, second)));
    const Clock::time_point began = Clock::now();
    clock_->Tick();
    return SecondsSince(began);
  }
  // Ticks once a real second from the given local time on, for `seconds`; the longest tick.
  double TickEverySecond(int hour, int minute, int second, int seconds) {
    double longest = 0;
    for (int n = 0; n < seconds; ++n) {
      longest = std::max(longest, TickAt(hour, minute, second + n));
      std::this_thread::sleep_for(1s);
    }
    return longest;
  }

  testing::TimeZoneGuard zone_{"Europe/Prague"};
  testing::FixedCalendar calendar_{{2026, 12, 14, 8, 59, 0}};
  testing::MemoryStore store_;
  testing::TempFolder folder_;
  std::filesystem::path tone_ = testing::MakeTone(folder_.path() / "tone.wav", 5.0);
  std::filesystem::path socket_ = folder_.path() / "speechd.sock";
  testing::ChildProcess speech_{{"speech-dispatcher", "--run-single", "--timeout", "0",
                                 "--communication-method", "unix_socket", "--socket-path",
                                 socket_.string(), "--log-dir", (folder_.path() / "log").string(),
                                 "--pid-file", (folder_.path() / "pid").string()}};
  testing::ScopedEnvironment speech_address_{"SPEECHD_ADDRESS", "unix_socket:" + socket_.string()};
  testing::PrivateSoundServer sound_{folder_.path() / "sound"};
  testing::ScopedEnvironment sound_address_{"PULSE_SERVER", sound_.address()};
  std::chrono::system_clock::time_point now_;
  RecordingView view_;
  std::unique_ptr<AlarmClock> clock_;
};

TEST_F(StuckServicesTest, SpeechServiceFrozenBeforeStartOrAtTheHourNeverHoldsUpTheClock) {
  ASSERT_FALSE(tone_.empty());
  ASSERT_TRUE(SpeechServiceReady());
  ASSERT_TRUE(sound_.Start());
  for (const bool frozen_before_start : {true, false}) {
    SCOPED_TRACE(frozen_before_start ? "frozen before start" : "frozen at the hour");
    view_ = RecordingView();
    if (frozen_before_start) {
      speech_.Signal(SIGSTOP);
    }
    EXPECT_LT(Open(), 0.5) << "the window would not show";
    EXPECT_LT(TickAt(8, 59, 59), 0.5);
    if (!frozen_before_start) {
      std::this_thread::sleep_for(500ms);  // connected by now
      speech_.Signal(SIGSTOP);
    }
    EXPECT_LT(TickEverySecond(9, 0, 0, 3), 0.5);
    EXPECT_EQ(view_.alarms_started, 1) << "the alarm due with the hour rings";
    EXPECT_LT(TickAt(10, 0, 0), 0.5) << "the next hour, with the service still stuck";

    const Clock::time_point closing = Clock::now();
    clock_.reset();
    EXPECT_LT(SecondsSince(closing), 2.5) << "closing waited for the stuck service";
    speech_.Signal(SIGCONT);
  }
}

TEST_F(StuckServicesTest, SoundServerFrozenAtTheAlarmIsBlamedAfterTwoSecondsAndUsedWhenItAnswers) {
  ASSERT_FALSE(tone_.empty());
  ASSERT_TRUE(SpeechServiceReady());
  ASSERT_TRUE(sound_.Start());
  Open();
  sound_.Freeze();
  EXPECT_LT(TickEverySecond(9, 0, 0, 4), 0.5);
  EXPECT_EQ(view_.errors, std::vector<std::u16string>{kNoDeviceMessage});
  EXPECT_EQ(clock_->tick_flags().ringing, 0);

  sound_.Resume();
  EXPECT_TRUE(testing::Eventually([this] {
    TickAt(9, 0, 10);
    return view_.alarms_started == 1;
  }));
  EXPECT_EQ(clock_->tick_flags().ringing, 1);
}

}  // namespace
}  // namespace tockwell
