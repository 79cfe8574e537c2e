// Rings a sound file through AlarmPlayer for the sound tests, which record on the Linux side what
// it played under Wine:
//   play_alarm FILE RING_MS AFTER_STOP_MS [VOLUME]
// starts FILE at VOLUME (0 to 1; the file's own level without it), lets it ring RING_MS, stops
// it, stays AFTER_STOP_MS with the sound system up, then shuts down. Prints "started" when the file
// rang, "tone" when the built-in tone rang in its place, "not started" otherwise. Exit status 0
// when either rang, 1 when nothing did, 2 for wrong arguments.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "outputs/alarm_player.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) {
    std::fputs("usage: play_alarm FILE RING_MS AFTER_STOP_MS [VOLUME]\n", stderr);
    return 2;
  }
  const std::u16string path(reinterpret_cast<const char16_t*>(argv[1]));
  const auto ring_ms = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
  const auto after_stop_ms = static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10));

  tockwell::AlarmPlayer player;
  player.Init();
  if (argc == 5) {
    player.SetVolume(std::wcstod(argv[4], nullptr));
  }
  bool started = player.Start(path);
  // The start goes on in the player's thread and settles within two seconds; a device that was
  // not open by then is tried again, as in the clock. Wine's first opening of its sound driver
  // in a process has taken longer than that on a machine loaded by other builds, and the cases
  // measure what is played, not how soon: the device gets up to ten seconds.
  constexpr int kDeviceWaitMs = 10000;
  int waited = 0;
  for (; started && waited < kDeviceWaitMs; waited += 10) {
    const tockwell::PlayerStatus status = player.Status();
    if (status != tockwell::PlayerStatus::kStarting &&
        status != tockwell::PlayerStatus::kNoDevice) {
      break;
    }
    Sleep(10);
  }
  const tockwell::PlayerStatus status = player.Status();
  const bool tone = started && status == tockwell::PlayerStatus::kPlayingTone;
  started = started && (status == tockwell::PlayerStatus::kPlaying || tone);
  std::puts(tone ? "tone" : started ? "started" : "not started");
  std::fprintf(stderr, "play_alarm: status %d after %d ms\n", static_cast<int>(status), waited);
  std::fflush(stdout);
  if (started) {
    Sleep(ring_ms);
  }
  player.Stop();
  Sleep(after_stop_ms);
  player.Shutdown();
  return started ? 0 : 1;
}
