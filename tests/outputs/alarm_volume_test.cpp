#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "outputs/alarm_player.h"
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
using testing::StartPlaying;

// The test file's sine peaks at half of full scale.
const double kFileRms = 0.5 / std::sqrt(2.0);

// Measured against the level asked, on a null sink: the recording is lined up with the calls
// by the wall clock, so what is heard lies behind by the output's latency (SDL's two buffers of
// 46 ms, the server's and the recorder's own), and each change waits for the next mixed buffer
// (46 ms). At the steepest fade below (0.8 in 15 s) 0.03 of full level is 0.56 s of it, far
// more than those; at a fixed level it is a tenth of 0.3. A stream that starts from quiet, or
// a ramp that does not follow, misses by far more.
constexpr double kLevelTolerance = 0.03;

std::u16string PathText(const std::filesystem::path& path) {
  return FromUtf8(path.string());
}

double Seconds(Clock::duration span) {
  return std::chrono::duration<double>(span).count();
}

// The gain heard from `from` to `to` seconds of the recording, of the file's own level.
double LevelHeard(const testing::Recording& heard, double from, double to) {
  return heard.Rms(from, to) / kFileRms;
}

// SDL's disk driver writes the very samples mixed: no output, no timing. A tenth of a second of
// the sine holds 44 whole periods, so its level differs from the gain's mean by rounding alone.
constexpr double kExact = 0.005;

// The level of each tenth of a second of sound, from the first stretch that is sound throughout
// to the last.
std::vector<double> TenthsOfSound(const testing::Recording& mixed) {
  std::vector<double> levels;
  const double first = mixed.FirstSound().value_or(0.0) + 0.01;
  const double last = mixed.LastSound().value_or(0.0) - 0.01;
  for (double at = first; at + 0.1 <= last; at += 0.1) {
    levels.push_back(LevelHeard(mixed, at, at + 0.1));
  }
  return levels;
}

// The tests of exact samples set SDL's disk driver in place of the server.
class AlarmVolumeTest : public testing::PlayerOnPrivateServer {
 protected:
  // The player tries the device again each second until it opens.
  testing::Recording RecordUntilHeardAgain(testing::SinkRecorder recorder) {
    EXPECT_TRUE(Eventually([this] { return player_.Status() == PlayerStatus::kPlaying; }, 5000ms));
    std::this_thread::sleep_for(1500ms);
    return recorder.Finish();
  }
};

// The levels that the clock asks for at each whole second of a ring, and what is heard: each
// second the gain moves in a straight line from the level asked a second before to the one
// asked now.
TEST_F(AlarmVolumeTest, EachSecondIsHeardAtTheLevelAsked) {
  ASSERT_FALSE(tone_.empty());
  ASSERT_TRUE(server_.Start());
  const struct {
    const char* what;
    std::function<double(int second)> level;
    int seconds;
  } rings[] = {
      {"grows to 80 % in 15 s", [](int second) { return 0.8 * std::min(1.0, second / 15.0); }, 18},
      {"at 30 % throughout", [](int) { return 0.3; }, 4},
  };
  for (const auto& ring : rings) {
    SCOPED_TRACE(ring.what);
    testing::SinkRecorder recorder = Record();
    const Clock::time_point recording_began = Clock::now();
    player_.SetVolume(ring.level(0));
    ASSERT_TRUE(player_.Start(PathText(tone_)));
    const Clock::time_point started = Clock::now();
    for (int second = 1; second < ring.seconds; ++second) {
      std::this_thread::sleep_until(started + std::chrono::seconds(second));
      player_.SetVolume(ring.level(second));
    }
    std::this_thread::sleep_until(started + std::chrono::seconds(ring.seconds));
    EXPECT_EQ(player_.Status(), PlayerStatus::kPlaying);
    player_.Stop();
    const testing::Recording heard = recorder.Finish();

    const double start = Seconds(started - recording_began);
    // The first second holds the device's opening.
    for (int second = 1; second < ring.seconds; ++second) {
      const double from = ring.level(second - 1);
      const double to = ring.level(second);
      const double expected = std::sqrt((from * from + from * to + to * to) / 3.0);
      EXPECT_NEAR(LevelHeard(heard, start + second, start + second + 1), expected, kLevelTolerance)
          << "second " << second;
    }
  }
}

// A start plays at once at the level last set, whatever the ring before it reached.
TEST_F(AlarmVolumeTest, AStartPlaysAtTheLevelLastSet) {
  ASSERT_FALSE(tone_.empty());
  const std::filesystem::path written = folder_.path() / "written.raw";
  const testing::ScopedEnvironment disk{"SDL_AUDIODRIVER", "disk"};
  const testing::ScopedEnvironment disk_file{"SDL_DISKAUDIOFILE", written.string()};
  const struct {
    const char* what;
    std::function<void(AlarmPlayer&)> before;
    double level;
  } starts[] = {
      {"never set: the sound's own level", [](AlarmPlayer&) {}, 1.0},
      {"set before the start", [](AlarmPlayer& player) { player.SetVolume(0.2); }, 0.2},
      {"after a louder ring",
       [this](AlarmPlayer& player) {
         player.SetVolume(0.9);
         EXPECT_TRUE(StartPlaying(player, PathText(tone_)));
         std::this_thread::sleep_for(500ms);
         player.Stop();
         player.SetVolume(0.2);
       },
       0.2},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.what);
    AlarmPlayer player;
    player.Init();
    start.before(player);
    ASSERT_TRUE(StartPlaying(player, PathText(tone_)));
    std::this_thread::sleep_for(700ms);
    // The device is closed, and its file complete, once the player's thread has ended. Each
    // opening of the device writes the file afresh.
    player.Shutdown();
    const std::vector<double> levels = TenthsOfSound(testing::Recording::FromFile(written));
    ASSERT_GE(levels.size(), 5u);
    for (std::size_t tenth = 0; tenth < 5; ++tenth) {
      EXPECT_NEAR(levels[tenth], start.level, kExact) << "tenth " << tenth;
    }
  }
}

// Between two levels asked, the gain moves by no more than the ramp's slope from one 100 ms to
// the next, the same way all along, and takes a second to arrive.
TEST_F(AlarmVolumeTest, TheGainMovesBetweenTwoLevelsWithoutAStep) {
  ASSERT_FALSE(tone_.empty());
  const std::filesystem::path written = folder_.path() / "written.raw";
  const testing::ScopedEnvironment disk{"SDL_AUDIODRIVER", "disk"};
  const testing::ScopedEnvironment disk_file{"SDL_DISKAUDIOFILE", written.string()};
  player_.SetVolume(0.2);
  ASSERT_TRUE(StartPlaying(player_, PathText(tone_)));
  std::this_thread::sleep_for(1500ms);
  player_.SetVolume(0.9);
  std::this_thread::sleep_for(1500ms);
  player_.SetVolume(0.4);
  std::this_thread::sleep_for(1500ms);
  // The device is closed, and its file complete, once the player's thread has ended.
  player_.Shutdown();
  const std::vector<double> levels = TenthsOfSound(testing::Recording::FromFile(written));
  const struct {
    const char* what;
    double from;
    double to;
  } changes[] = {{"rising", 0.2, 0.9}, {"falling", 0.9, 0.4}};
  std::size_t at = 0;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    while (at < levels.size() && std::abs(levels[at] - change.from) <= kExact) {
      ++at;
    }
    const std::size_t moved_at = at;
    // A step of a tenth of the change, and a tenth of a second, at most; and never back.
    const double most = std::abs(change.to - change.from) / 10.0 + kExact;
    const double direction = change.to > change.from ? 1.0 : -1.0;
    double previous = change.from;
    while (at < levels.size() && std::abs(levels[at] - change.to) > kExact) {
      const double moved = (levels[at] - previous) * direction;
      EXPECT_GE(moved, -kExact) << "back at " << at << ": " << levels[at];
      EXPECT_LE(moved, most) << "a step at " << at << ": " << previous << " to " << levels[at];
      previous = levels[at];
      ++at;
    }
    ASSERT_LT(at, levels.size()) << "never reached " << change.to;
    // One second is ten windows, of which the first and the last may hold a part of the ramp.
    EXPECT_GE(at - moved_at, 9u);
    EXPECT_LE(at - moved_at, 11u);
  }
  for (; at < levels.size(); ++at) {
    EXPECT_NEAR(levels[at], 0.4, kExact) << "at " << at;
  }
}

// A stream lost while ringing is opened again at the gain it had reached: the first second
// after the reopening is as loud as the ring was, not silent and then rising.
TEST_F(AlarmVolumeTest, AStreamOpenedAgainGoesOnAtTheLevelReached) {
  ASSERT_FALSE(tone_.empty());
  constexpr double kLevel = 0.4;
  const struct {
    const char* what;
    // Loses the stream and records what the player does about it.
    std::function<testing::Recording()> lose;
    // Sound heard for certain once the stream is open again.
    double least_heard;
  } losses[] = {
      // Recorded throughout, the reopened stream from its first sample: the recorder's own
      // stream waits out the freeze.
      {"the server frozen, then thawed",
       [this] {
         testing::SinkRecorder recorder = Record();
         std::this_thread::sleep_for(300ms);
         server_.Freeze();
         // A second without a mixed buffer counts as lost, and the player's thread waits in
         // SDL for the server to close the stream.
         EXPECT_TRUE(
             Eventually([this] { return player_.Status() != PlayerStatus::kPlaying; }, 3000ms));
         server_.Resume();
         return RecordUntilHeardAgain(std::move(recorder));
       },
       1.5},
      // Recorded from the new server's start; the player tries again once a second, so it
      // comes after the recorder but for a chance in ten, and then the rest of its first second
      // is heard.
      {"the server restarted",
       [this] {
         server_.Stop();
         EXPECT_TRUE(server_.Start());
         return RecordUntilHeardAgain(Record());
       },
       1.2},
  };
  ASSERT_TRUE(server_.Start());
  for (const auto& loss : losses) {
    SCOPED_TRACE(loss.what);
    player_.SetVolume(kLevel);
    ASSERT_TRUE(StartPlaying(player_, PathText(tone_)));
    std::this_thread::sleep_for(1s);
    const testing::Recording heard = loss.lose();
    player_.Stop();

    EXPECT_GT(heard.SoundSeconds(), loss.least_heard);
    // Every 10 ms of sound, but those beside a silence (the stream's ends, a buffer that the
    // sink did not get in time), which are partly silent themselves. 10 ms of the sine hold
    // 4.4 periods: their level varies by 1 % with the phase.
    const auto sounds = [&heard](double at) { return heard.Rms(at, at + 0.01) > 0.0; };
    for (double at = 0.01; at + 0.02 <= heard.Seconds(); at += 0.01) {
      if (sounds(at - 0.01) && sounds(at) && sounds(at + 0.01)) {
        ASSERT_NEAR(LevelHeard(heard, at, at + 0.01), kLevel, kLevelTolerance) << "at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace tockwell
