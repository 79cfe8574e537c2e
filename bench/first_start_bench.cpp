// The first alarm of a run, which loads the sound library: how long Start holds up its caller,
// how long until the sound plays, and the resident memory and libraries before and after.
// Later starts are timed for comparison. Links no sound library itself.
// Usage: first_start_bench FILE [STARTS]   (run inside tests/support/session.sh)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "outputs/alarm_player.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::atol(line.c_str() + 6);
    }
  }
  return -1;
}

// Distinct shared libraries mapped into the process.
int LibraryCount() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> seen;
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
      seen.push_back(line.substr(slash));
    }
  }
  std::sort(seen.begin(), seen.end());
  return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
}

int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) {
      return std::atoi(line.c_str() + 8);
    }
  }
  return -1;
}

struct Timing {
  double call_ms = 0;
  double playing_ms = 0;
};

Timing TimeStart(tockwell::AlarmPlayer& player, const std::u16string& path) {
  const Clock::time_point began = Clock::now();
  Timing timing;
  if (!player.Start(path)) {
    return {-1, -1};
  }
  timing.call_ms = MillisecondsSince(began);
  while (player.Status() == tockwell::PlayerStatus::kStarting) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (player.Status() != tockwell::PlayerStatus::kPlaying) {
    return {-1, -1};
  }
  timing.playing_ms = MillisecondsSince(began);
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [STARTS]\n", argv[0]);
    return 2;
  }
  const std::u16string path = tockwell::FromUtf8(argv[1]);
  const int starts = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10;
  tockwell::AlarmPlayer player;
  player.Init();
  const long rss_before = ResidentKilobytes();
  const int libraries_before = LibraryCount();
  const int threads_before = ThreadCount();

  std::vector<Timing> timings;
  for (int start = 0; start < starts; ++start) {
    timings.push_back(TimeStart(player, path));
    if (timings.back().call_ms < 0) {
      std::fprintf(stderr, "start %d did not play\n", start + 1);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    player.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  const long rss_after = ResidentKilobytes();
  const int libraries_after = LibraryCount();

  std::vector<double> later_call;
  std::vector<double> later_playing;
  for (std::size_t i = 1; i < timings.size(); ++i) {
    later_call.push_back(timings[i].call_ms);
    later_playing.push_back(timings[i].playing_ms);
  }
  std::sort(later_call.begin(), later_call.end());
  std::sort(later_playing.begin(), later_playing.end());
  std::printf("first Start: the call %.2f ms, playing after %.1f ms\n", timings[0].call_ms,
              timings[0].playing_ms);
  std::printf("later Starts (%zu, median): the call %.2f ms, playing after %.1f ms\n",
              later_call.size(), later_call[later_call.size() / 2],
              later_playing[later_playing.size() / 2]);
  std::printf("before the first Start: %ld kB resident, %d libraries, %d threads\n", rss_before,
              libraries_before, threads_before);
  std::printf("after %d alarms: %ld kB resident, %d libraries\n", starts, rss_after,
              libraries_after);
  return 0;
}
