// Times VoiceAnnouncer::Speak, which must hand the text over and return without waiting for
// the voice. Each call cuts off the one before, as at the hour.
// Usage: speak_bench RUNS   (run inside tests/support/session.sh)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "outputs/voice_announcer.h"

int main(int argc, char** argv) {
  using Clock = std::chrono::steady_clock;
  const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 15);
  tockwell::VoiceAnnouncer voice;
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point began = Clock::now();
    voice.Speak(u"8 hours.");
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - began).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::sort(times.begin(), times.end());
  std::printf("| Speak(\"8 hours.\"), median of %d (min-max) | %.2f ms (%.2f-%.2f) |\n", runs,
              times[times.size() / 2], times.front(), times.back());
  return 0;
}
