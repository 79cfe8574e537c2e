// Times AlarmPlayer::Start until the sound plays (device opening included) against decoding the
// whole file first with Mix_LoadWAV, the way a player that does not stream would start. Usage:
// player_start_bench RUNS FILE...   (run inside tests/support/session.sh)
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "outputs/alarm_player.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds of each run of `step`; nothing when a run fails.
std::vector<double> TimeRuns(int runs, const std::function<bool()>& step) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point began = Clock::now();
    const bool succeeded = step();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    if (!succeeded) {
      return {};
    }
  }
  return times;
}

std::vector<double> TimeStart(int runs, const std::string& file) {
  tockwell::AlarmPlayer player;
  player.Init();
  const std::u16string path = tockwell::FromUtf8(file);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point began = Clock::now();
    bool started = player.Start(path);
    // The start goes on in the player's thread: timed until the sound plays.
    while (started && player.Status() == tockwell::PlayerStatus::kStarting) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    started = started && player.Status() == tockwell::PlayerStatus::kPlaying;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    player.Stop();
    // The player's thread closes the device after Stop returns; alarms are not this close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!started) {
      return {};
    }
  }
  player.Shutdown();
  return times;
}

std::vector<double> TimeDecodeFirst(int runs, const std::string& file) {
  if (SDL_Init(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    return {};
  }
  const std::vector<double> times = TimeRuns(runs, [&file] {
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    Mix_FreeChunk(chunk);
    return chunk != nullptr;
  });
  Mix_CloseAudio();
  SDL_Quit();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS FILE...\n", argv[0]);
    return 2;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const int runs = std::max(1, std::atoi(argv[1]));
  std::printf("| file | size | Start, median of %d (min-max) | Mix_LoadWAV, median | ratio |\n",
              runs);
  std::printf("|---|---|---|---|---|\n");
  for (int index = 2; index < argc; ++index) {
    const std::string file = argv[index];
    const std::vector<double> start = TimeStart(runs, file);
    const std::vector<double> decode = TimeDecodeFirst(runs, file);
    if (start.empty() || decode.empty()) {
      std::fprintf(stderr, "%s: could not be played\n", file.c_str());
      return 1;
    }
    const double start_median = Median(start);
    const double decode_median = Median(decode);
    std::printf("| %s | %.1f MB | %.2f ms (%.2f-%.2f) | %.1f ms | %.0fx |\n",
                std::filesystem::path(file).filename().c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1e6, start_median,
                *std::min_element(start.begin(), start.end()),
                *std::max_element(start.begin(), start.end()), decode_median,
                decode_median / start_median);
  }
  return 0;
}
