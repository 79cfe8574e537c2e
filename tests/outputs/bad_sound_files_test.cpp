#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "outputs/alarm_player.h"
#include "tests/outputs/scoped_environment.h"
#include "tests/outputs/settled_start.h"
#include "tests/outputs/sound_capture.h"
#include "tests/outputs/test_files.h"

// SDL 2.26 asks calloc for a negative count (-40060 * 4) when one of these damaged WAV headers
// sets up its conversion, and takes the null it gets back as a failed start. Under
// AddressSanitizer the test gets that null too rather than an abort; every other check of the
// sanitizer stands.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace tockwell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<char>;

Bytes ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Two hundred files that a user could pick by mistake or that a disk could damage, made the
// same way on every run: the good MP3 and WAV cut short and with bytes changed (most of them in
// the headers, where the decoders decide what they are reading), and random bytes, some behind
// the first bytes of a real header.
class BadSoundFiles {
 public:
  BadSoundFiles(const std::filesystem::path& folder, const std::filesystem::path& mp3,
                const std::filesystem::path& wav)
      : folder_(folder) {
    for (const auto& good : {mp3, wav}) {
      const Bytes whole = ReadAll(good);
      const std::string extension = good.extension().string();
      for (int cut = 0; cut < 20; ++cut) {
        // Inside the first header first, then anywhere.
        const std::size_t length = cut < 10 ? std::size_t(cut * 7) : Pick(1, whole.size() - 1);
        Add("cut" + extension, Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)));
      }
      for (int mutation = 0; mutation < 60; ++mutation) {
        Bytes changed = whole;
        const std::size_t reach =
            mutation % 3 == 0 ? changed.size() : std::min<std::size_t>(512, changed.size());
        for (std::size_t n = Pick(1, 16); n > 0; --n) {
          changed[Pick(0, reach - 1)] = static_cast<char>(Pick(0, 255));
        }
        if (mutation % 4 == 0) {
          changed.resize(Pick(1, changed.size()));
        }
        Add("changed" + extension, changed);
      }
    }
    const std::string headers[] = {"RIFF",    std::string("RIFF\xff\xff\xff\x7fWAVEfmt ", 16),
                                   "ID3\x04", std::string("\xff\xfb\x90\x64", 4),
                                   "OggS",    "fLaC"};
    for (int noise = 0; noise < 40; ++noise) {
      Bytes bytes;
      if (noise % 2 == 1) {
        const std::string& header = headers[std::size_t(noise / 2) % std::size(headers)];
        bytes.assign(header.begin(), header.end());
      }
      for (std::size_t n = Pick(0, 65536); n > 0; --n) {
        bytes.push_back(static_cast<char>(Pick(0, 255)));
      }
      Add(noise % 4 < 2 ? "noise.mp3" : "noise.wav", bytes);
    }
  }

  const std::vector<std::filesystem::path>& files() const { return files_; }

 private:
  std::size_t Pick(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(random_);
  }
  void Add(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path file = folder_ / (std::to_string(files_.size()) + "-" + name);
    WriteAll(file, bytes);
    files_.push_back(file);
  }

  std::filesystem::path folder_;
  std::mt19937 random_{20261216};
  std::vector<std::filesystem::path> files_;
};

constexpr int kShards = 4;

// The bytes reach the decoders the same whatever the output, so the starts go to SDL's disk
// driver, which without its pause decodes as fast as it can, through the whole of each damaged
// file that plays. SDL_AUDIODRIVER set beforehand chooses another output (bench/README.md).
// Every stop waits about 0.1 s for SDL to let the output drain, so the files are shared among
// a few tests that run side by side.
class BadSoundFilesTest : public ::testing::TestWithParam<int> {};

TEST_P(BadSoundFilesTest, EachStartPlaysTheFileOrTheToneNothingCrashesAndAGoodFilePlaysAfterwards) {
  testing::TempFolder folder;
  const std::filesystem::path mp3 = testing::MakeTone(folder.path() / "good.mp3", 0.5);
  const std::filesystem::path wav = testing::MakeTone(folder.path() / "good.wav", 0.5);
  ASSERT_FALSE(mp3.empty());
  ASSERT_FALSE(wav.empty());
  std::filesystem::create_directory(folder.path() / "bad");
  const BadSoundFiles bad(folder.path() / "bad", mp3, wav);
  ASSERT_EQ(bad.files().size(), 200u);
  std::vector<std::filesystem::path> mine;
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < bad.files().size(); i += kShards) {
    mine.push_back(bad.files()[i]);
  }

  const char* chosen = std::getenv("SDL_AUDIODRIVER");
  const std::string driver = chosen != nullptr ? chosen : "disk";
  const std::filesystem::path output = folder.path() / "output.raw";
  testing::ScopedEnvironment use_driver("SDL_AUDIODRIVER", driver);
  testing::ScopedEnvironment write_to("SDL_DISKAUDIOFILE", output.string());
  testing::ScopedEnvironment no_pause("SDL_DISKAUDIODELAY", "0");

  AlarmPlayer player;
  player.Init();
  int played = 0;
  Clock::duration slowest{};
  for (const std::filesystem::path& file : mine) {
    SCOPED_TRACE(file.filename().string());
    const Clock::time_point began = Clock::now();
    EXPECT_TRUE(player.Start(FromUtf8(file.string())));
    const PlayerStatus status = testing::Settled(player);
    const Clock::duration took = Clock::now() - began;
    slowest = std::max(slowest, took);
    // Not the speed target, which the benchmark measures: a start that waits for ever on a
    // file stops the clock.
    EXPECT_LT(took, 5s) << "a start hung on a bad file";
    // Never silent: what does not play as itself rings the tone.
    EXPECT_TRUE(status == PlayerStatus::kPlaying || status == PlayerStatus::kPlayingTone)
        << "status " << static_cast<int>(status);
    if (status == PlayerStatus::kPlaying) {
      ++played;
      std::this_thread::sleep_for(10ms);
    }
    player.Stop();
  }

  // Each start opens the output afresh, so what the disk driver wrote is the good file's alone.
  ASSERT_TRUE(testing::StartPlaying(player, FromUtf8(mp3.string())));
  std::this_thread::sleep_for(100ms);
  player.Stop();
  if (driver == "disk") {
    const Bytes written = ReadAll(output);
    std::vector<std::int16_t> samples(written.size() / sizeof(std::int16_t));
    std::memcpy(samples.data(), written.data(), samples.size() * sizeof(std::int16_t));
    EXPECT_FALSE(testing::Recording(std::move(samples)).IsSilent());
  }
  std::printf("%s driver: %d of %zu files played; the slowest start took %.1f ms\n", driver.c_str(),
              played, mine.size(), std::chrono::duration<double, std::milli>(slowest).count());
}

INSTANTIATE_TEST_SUITE_P(Shares, BadSoundFilesTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace tockwell
