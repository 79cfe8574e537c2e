#include "outputs/alarm_player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/text.h"
#include "outputs/alarm_tone.h"
#include "tests/outputs/player_on_private_server.h"
#include "tests/outputs/scoped_environment.h"
#include "tests/outputs/settled_start.h"
#include "tests/outputs/sound_capture.h"
#include "tests/outputs/test_files.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Eventually;
using testing::Settled;
using testing::StartPlaying;

std::u16string PathText(const std::filesystem::path& path) {
  return FromUtf8(path.string());
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// SDL names its mixing thread "SDLAudioP<n>"; it runs for as long as a device is open.
bool AudioThreadRuns() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("SDLAudio")) {
      return true;
    }
  }
  return false;
}

// The test files are 440 Hz sines; the tone alternates its two pitches, at -6 dBFS.
bool SoundsLikeTheTone(const testing::Recording& heard) {
  const double pitch = heard.Pitch();
  return pitch > kAlarmToneLowHz - 50 && pitch < kAlarmToneHighHz + 50 && heard.PeakDbfs() > -7.5 &&
         heard.PeakDbfs() < -4.5;
}

bool SoundsLikeTheTestFile(const testing::Recording& heard) {
  return heard.Pitch() > 400 && heard.Pitch() < 480;
}

// An open that blocks until released, as one on a network share that does not answer.
class BlockedOpen {
 public:
  std::optional<SoundFile> Open(const std::string& path) {
    std::unique_lock lock(mutex_);
    entered_ = true;
    most_in_flight_ = std::max(most_in_flight_, ++in_flight_);
    changed_.notify_all();
    // Capped, so that a player that waits for the open on its caller's thread fails the test
    // rather than hanging it.
    changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    --in_flight_;
    returned_ = true;
    changed_.notify_all();
    lock.unlock();
    return OpenRegularFile(path);
  }
  bool WaitEntered() {
    return WaitFor([this] { return entered_; });
  }
  bool WaitReturned() {
    return WaitFor([this] { return returned_; });
  }
  bool returned() {
    const std::lock_guard lock(mutex_);
    return returned_;
  }
  // The most opens that were waiting at the same time.
  int most_in_flight() {
    const std::lock_guard lock(mutex_);
    return most_in_flight_;
  }
  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  bool WaitFor(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), condition);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
  bool returned_ = false;
  int in_flight_ = 0;
  int most_in_flight_ = 0;
};

// Each test plays into a null sink of its own and listens to that sink's monitor.
class AlarmPlayerTest : public ::testing::Test {
 protected:
  AlarmPlayerTest() { player_.Init(); }

  std::filesystem::path Tone(const std::string& name, double seconds) {
    const std::filesystem::path file = testing::MakeTone(folder_.path() / name, seconds);
    EXPECT_FALSE(file.empty()) << "could not make " << name;
    return file;
  }
  testing::SinkRecorder Record() {
    return testing::SinkRecorder(sink_.monitor(),
                                 folder_.path() / ("heard" + std::to_string(++recordings_)));
  }
  // Plays the file for a moment: whether it started, and whether it was heard.
  std::pair<bool, bool> PlayBriefly(const std::filesystem::path& file) {
    testing::SinkRecorder recorder = Record();
    const bool started = StartPlaying(player_, PathText(file));
    std::this_thread::sleep_for(500ms);
    player_.Stop();
    return {started, !recorder.Finish().IsSilent()};
  }

  testing::TempFolder folder_;
  testing::PrivateSink sink_;
  testing::ScopedEnvironment play_into_sink_{"PULSE_SINK", sink_.name()};
  // Runs on the player's side just before each open of a file. Shared: an open may end after
  // the test.
  std::shared_ptr<std::function<void(const std::string&)>> before_open_ =
      std::make_shared<std::function<void(const std::string&)>>();
  AlarmPlayer player_{[before = before_open_](const std::string& path) {
    if (*before) {
      (*before)(path);
    }
    return OpenRegularFile(path);
  }};
  int recordings_ = 0;
};

TEST_F(AlarmPlayerTest, PlaysMp3AndWavOverAndOverUntilStopped) {
  for (const char* name : {"one_second.wav", "one_second.mp3"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = Tone(name, 1.0);
    testing::SinkRecorder recorder = Record();
    EXPECT_TRUE(StartPlaying(player_, PathText(file)));
    std::this_thread::sleep_for(3500ms);
    player_.Stop();
    const testing::Recording heard = recorder.Finish();
    // A one-second file still sounds after three seconds only if it starts again at its end.
    EXPECT_GT(heard.SoundSpan(), 3.2);
    EXPECT_GT(heard.SoundSeconds(), 3.0);
    EXPECT_TRUE(SoundsLikeTheTestFile(heard)) << "heard at " << heard.Pitch() << " Hz";
  }
}

TEST_F(AlarmPlayerTest, StopSilencesAtOnceAndIsHarmlessWhenNothingPlays) {
  const std::filesystem::path file = Tone("ten_seconds.wav", 10.0);
  player_.Stop();

  testing::SinkRecorder recorder = Record();
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(StartPlaying(player_, PathText(file)));
  std::this_thread::sleep_for(1s);
  const double played = SecondsSince(started);
  player_.Stop();
  player_.Stop();
  std::this_thread::sleep_for(500ms);
  const testing::Recording heard = recorder.Finish();

  // Starting and stopping pass through the same output latency, so what was heard lasts as
  // long as the time between the two calls, plus what Stop let through.
  EXPECT_GT(heard.SoundSpan(), 0.5);
  EXPECT_LT(heard.SoundSpan(), played + 0.1);

  EXPECT_EQ(PlayBriefly(file), std::make_pair(true, true));
}

// Sounding within the player's two seconds, plus the output's latency and a busy machine.
constexpr double kToneHeardBound = 2.0 + 0.5;

TEST_F(AlarmPlayerTest, FileThatCannotPlayRingsTheToneUntilStoppedAndAGoodFileStillPlaysItself) {
  const std::filesystem::path good = Tone("good.mp3", 1.0);
  const std::filesystem::path folder = folder_.path();
  std::ofstream(folder / "empty.mp3").flush();
  std::ofstream text(folder / "notes.mp3");
  for (int line = 0; line < 200; ++line) {
    text << "Buy milk, call the garage, water the plants.\n";
  }
  text.close();
  std::filesystem::create_directory(folder / "folder.mp3");
  ASSERT_EQ(mkfifo((folder / "fifo.mp3").c_str(), 0600), 0);
  // Sparse, and of no format the library streams: its decoder would read it whole.
  std::ofstream(folder / "alarm.dat").close();
  std::filesystem::resize_file(folder / "alarm.dat", std::uintmax_t{64} << 20);
  std::filesystem::copy_file(good, folder / "vanishing.mp3");

  const struct {
    const char* what;
    std::u16string path;
  } cases[] = {
      {"missing file", PathText(folder / "missing.mp3")},
      {"empty file", PathText(folder / "empty.mp3")},
      {"text named .mp3", PathText(folder / "notes.mp3")},
      {"folder", PathText(folder / "folder.mp3")},
      // Opened for reading the usual way, a FIFO waits for a writer for ever.
      {"FIFO", PathText(folder / "fifo.mp3")},
      // Endless: read whole, it fills the memory.
      {"device", u"/dev/zero"},
      {"over the size limit", PathText(folder / "alarm.dat")},
      {"vanishes between Start and the open", PathText(folder / "vanishing.mp3")},
      {"empty path", u""},
      {"unpaired surrogate", PathText(folder) + u"/alarm\xD800.mp3"},
      // Cut at the NUL, the name would open the good file.
      {"embedded NUL", PathText(good) + std::u16string(1, u'\0') + u".missing"},
  };
  *before_open_ = [vanishing = (folder / "vanishing.mp3").string()](const std::string& path) {
    if (path == vanishing) {
      std::filesystem::remove(path);
    }
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    testing::SinkRecorder recorder = Record();
    EXPECT_TRUE(player_.Start(bad.path));
    EXPECT_EQ(Settled(player_), PlayerStatus::kPlayingTone);
    // Longer than one loop of the tone.
    std::this_thread::sleep_for(1600ms);
    player_.Stop();
    const testing::Recording heard = recorder.Finish();
    EXPECT_TRUE(SoundsLikeTheTone(heard))
        << "heard at " << heard.Pitch() << " Hz, peak " << heard.PeakDbfs() << " dBFS";
    EXPECT_LT(heard.FirstSound().value_or(99.0), kToneHeardBound);

    testing::SinkRecorder after_stop = Record();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(after_stop.Finish().IsSilent()) << "the tone went on after Stop";
  }

  testing::SinkRecorder recorder = Record();
  ASSERT_TRUE(StartPlaying(player_, PathText(good)));
  std::this_thread::sleep_for(800ms);
  player_.Stop();
  const testing::Recording heard = recorder.Finish();
  EXPECT_TRUE(SoundsLikeTheTestFile(heard)) << "heard at " << heard.Pitch() << " Hz";
}

// The open stands in for a network share that does not answer: O_NONBLOCK does not help there.
TEST_F(AlarmPlayerTest, OpenThatHangsNeverHoldsUpTheCallerAndTheToneRingsWhenThePlayerGivesUp) {
  const std::filesystem::path good = Tone("good.wav", 5.0);
  const auto open = std::make_shared<BlockedOpen>();
  AlarmPlayer player([open](const std::string& path) { return open->Open(path); });
  player.Init();
  testing::SinkRecorder recorder = Record();
  ASSERT_TRUE(player.Start(PathText(good)));
  ASSERT_TRUE(open->WaitEntered());
  EXPECT_EQ(player.Status(), PlayerStatus::kStarting);
  // The player's two seconds, and the device's opening on a busy machine.
  EXPECT_TRUE(Eventually([&] { return player.Status() == PlayerStatus::kPlayingTone; }, 4000ms));
  EXPECT_FALSE(open->returned()) << "Start or Status waited for the open";

  // A file that answers after the player gave up is dropped: the tone rings on.
  open->Release();
  ASSERT_TRUE(open->WaitReturned());
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(player.Status(), PlayerStatus::kPlayingTone);
  player.Stop();
  const testing::Recording heard = recorder.Finish();
  EXPECT_TRUE(SoundsLikeTheTone(heard)) << "heard at " << heard.Pitch() << " Hz";
  // Nothing before the player's deadline, two seconds after Start; the recording began just
  // before Start.
  EXPECT_GT(heard.FirstSound().value_or(0.0), 1.5);
  player.Shutdown();
}

TEST_F(AlarmPlayerTest, TruncatedMp3PlaysWhatItHas) {
  const std::filesystem::path whole = Tone("whole.mp3", 2.0);
  const std::filesystem::path truncated = folder_.path() / "truncated.mp3";
  std::filesystem::copy_file(whole, truncated);
  std::filesystem::resize_file(truncated, std::filesystem::file_size(whole) * 3 / 5 + 7);

  EXPECT_EQ(PlayBriefly(truncated), std::make_pair(true, true));
}

TEST_F(AlarmPlayerTest, PlaysFromPathWithLettersBeyondLatin1) {
  std::filesystem::create_directory(folder_.path() / "zvonění é č");
  const std::filesystem::path file = Tone("zvonění é č/budík é č.mp3", 1.0);

  EXPECT_EQ(PlayBriefly(file), std::make_pair(true, true));
}

// Stop returns at once and the sound ends at once; the player's thread then closes the device,
// which joins SDL's mixing thread. SDL 2.26's PulseAudio backend waits in PULSEAUDIO_WaitDevice
// (pa_mainloop_iterate, blocking, no timeout) for the server's next request for samples. Right
// after a start on a null sink that ran idle before the stream came, that request comes only
// when the sink's 2 s block of silence ends (PulseAudio 16 module-null-sink); SDL then drains
// two buffers (92 ms). After a stream has played a moment, the close takes a few milliseconds.
// The rest of the bound is for the server and the polls on two busy cores.
constexpr auto kDeviceCloseBound = 2000ms + 92ms + 900ms;

TEST_F(AlarmPlayerTest, HoldsNoStreamAndNoAudioThreadWhileIdle) {
  const std::filesystem::path file = Tone("tone.wav", 5.0);
  const auto expect_idle = [this](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(
        testing::Eventually([this] { return sink_.StreamCount() == 0; }, kDeviceCloseBound));
    EXPECT_TRUE(testing::Eventually([] { return !AudioThreadRuns(); }, kDeviceCloseBound));
  };

  expect_idle("after Init");
  ASSERT_TRUE(StartPlaying(player_, PathText(file)));
  EXPECT_EQ(sink_.StreamCount(), 1);
  EXPECT_TRUE(AudioThreadRuns());
  player_.Stop();
  expect_idle("after Stop");
  player_.Start(PathText(folder_.path() / "missing.wav"));
  ASSERT_EQ(Settled(player_), PlayerStatus::kPlayingTone);
  player_.Stop();
  expect_idle("after the tone stopped");
  ASSERT_TRUE(StartPlaying(player_, PathText(file)));
  player_.Shutdown();
  expect_idle("after Shutdown while ringing");
}

long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") {
      return value;
    }
  }
  return -1;
}

TEST_F(AlarmPlayerTest, BigFileForADecoderThatReadsItWholeIsRefusedUnread) {
  // Sparse: a gigabyte that takes no room. Unknown formats go to the tracker-module decoders,
  // which read the whole file into memory before they look at it.
  const std::filesystem::path big = folder_.path() / "alarm.dat";
  std::ofstream(big).close();
  std::filesystem::resize_file(big, std::uintmax_t{1} << 30);
  const long before = BytesReadSoFar();
  ASSERT_TRUE(player_.Start(PathText(big)));
  EXPECT_EQ(Settled(player_), PlayerStatus::kPlayingTone);
  EXPECT_LT(BytesReadSoFar() - before, 1L << 20);
}

// A PulseAudio server of the test's own, which the test starts, stops and freezes.
class AlarmPlayerServerTest : public testing::PlayerOnPrivateServer {
 protected:
  bool HeardWithin(std::chrono::milliseconds span) {
    testing::SinkRecorder recorder = Record();
    std::this_thread::sleep_for(span);
    return !recorder.Finish().IsSilent();
  }
};

TEST_F(AlarmPlayerServerTest, WithoutServerTheDeviceIsBlamedAndAServerStartedLaterIsUsed) {
  ASSERT_FALSE(tone_.empty());
  const std::filesystem::path too_big = folder_.path() / "alarm.dat";
  std::ofstream(too_big).close();
  std::filesystem::resize_file(too_big, std::uintmax_t{64} << 20);
  EXPECT_TRUE(player_.Start(PathText(tone_)));
  EXPECT_EQ(Settled(player_), PlayerStatus::kNoDevice);
  EXPECT_TRUE(player_.Start(PathText(too_big)));
  EXPECT_EQ(Settled(player_), PlayerStatus::kNoDevice) << "the tone needs a device too";

  // The server of a session that comes up after the clock.
  ASSERT_TRUE(server_.Start());
  EXPECT_TRUE(StartPlaying(player_, PathText(tone_)));
  EXPECT_TRUE(HeardWithin(500ms));
  player_.Stop();
}

TEST_F(AlarmPlayerServerTest, ServerRestartedWhileRingingIsNoticedAndTheSoundComesBack) {
  ASSERT_FALSE(tone_.empty());
  ASSERT_TRUE(server_.Start());
  ASSERT_TRUE(StartPlaying(player_, PathText(tone_)));

  server_.Stop();
  ASSERT_TRUE(server_.Start());
  EXPECT_TRUE(Eventually([this] { return player_.Status() == PlayerStatus::kPlaying; }, 4000ms));
  EXPECT_TRUE(HeardWithin(2500ms)) << "the stream was not opened again on the new server";

  // Gone for good: the caller is told, and the player keeps trying until stopped.
  server_.Stop();
  EXPECT_TRUE(Eventually([this] { return player_.Status() == PlayerStatus::kNoDevice; }, 5000ms));
  ASSERT_TRUE(server_.Start());
  EXPECT_TRUE(Eventually([this] { return player_.Status() == PlayerStatus::kPlaying; }, 5000ms));
  EXPECT_TRUE(HeardWithin(1500ms));
  player_.Stop();
}

// A share that stopped answering holds each open of the file for as long as it hangs. Neither a
// second ring nor the device's retries every second while the server is gone may leave one more
// open waiting each: one waits, and the file is opened again only once it returns.
TEST_F(AlarmPlayerServerTest, OneOpenOfAFileThatHangsWaitsWhateverTheRetries) {
  ASSERT_FALSE(tone_.empty());
  ASSERT_TRUE(server_.Start());
  const auto open = std::make_shared<BlockedOpen>();
  AlarmPlayer player([open](const std::string& path) { return open->Open(path); });
  player.Init();
  for (int ring = 0; ring < 2; ++ring) {
    SCOPED_TRACE(ring);
    ASSERT_TRUE(player.Start(PathText(tone_)));
    ASSERT_TRUE(open->WaitEntered());
    // The player's two seconds, and the device's opening on a busy machine.
    EXPECT_TRUE(Eventually([&] { return player.Status() == PlayerStatus::kPlayingTone; }, 4000ms));
  }
  server_.Stop();
  EXPECT_TRUE(Eventually([&] { return player.Status() == PlayerStatus::kNoDevice; }, 5000ms));
  // A few of the retries, a second apart.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(open->most_in_flight(), 1);

  // The share and the server answer again: the file itself rings.
  open->Release();
  ASSERT_TRUE(server_.Start());
  EXPECT_TRUE(Eventually([&] { return player.Status() == PlayerStatus::kPlaying; }, 5000ms));
  EXPECT_TRUE(HeardWithin(500ms));
  player.Shutdown();
}

TEST_F(AlarmPlayerServerTest, FrozenServerNeverHoldsUpTheCallerAndIsUsedWhenItAnswers) {
  ASSERT_FALSE(tone_.empty());
  ASSERT_TRUE(server_.Start());
  server_.Freeze();
  const Clock::time_point began = Clock::now();
  EXPECT_TRUE(player_.Start(PathText(tone_)));
  EXPECT_EQ(player_.Status(), PlayerStatus::kStarting);
  EXPECT_LT(SecondsSince(began), 0.5);
  EXPECT_EQ(Settled(player_), PlayerStatus::kNoDevice) << "a start gets two seconds";
  EXPECT_GT(SecondsSince(began), 1.9);

  server_.Resume();
  EXPECT_TRUE(Eventually([this] { return player_.Status() == PlayerStatus::kPlaying; }, 5000ms));
  EXPECT_TRUE(HeardWithin(1000ms));

  // Frozen while ringing: the stream stalls, which counts as lost.
  server_.Freeze();
  EXPECT_TRUE(Eventually([this] { return player_.Status() != PlayerStatus::kPlaying; }, 2000ms));
  EXPECT_TRUE(Eventually([this] { return player_.Status() == PlayerStatus::kNoDevice; }, 3000ms));
  const Clock::time_point shutting_down = Clock::now();
  player_.Shutdown();
  EXPECT_LT(SecondsSince(shutting_down), 2.0);
  server_.Resume();
}
}  // namespace
}  // namespace tockwell
