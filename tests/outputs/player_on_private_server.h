#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "outputs/alarm_player.h"
#include "tests/outputs/scoped_environment.h"
#include "tests/outputs/sound_capture.h"
#include "tests/outputs/test_files.h"

namespace tockwell::testing {

// A player on a PulseAudio server of the test's own, with a null sink that the test records and a
// server that it can freeze and restart.
class PlayerOnPrivateServer : public ::testing::Test {
 protected:
  PlayerOnPrivateServer() { player_.Init(); }

  SinkRecorder Record() {
    return SinkRecorder(std::string(PrivateSoundServer::kSink) + ".monitor",
                        folder_.path() / ("heard" + std::to_string(++recordings_)),
                        server_.address());
  }

  TempFolder folder_;
  PrivateSoundServer server_{folder_.path() / "server"};
  ScopedEnvironment use_server_{"PULSE_SERVER", server_.address()};
  // The server's own answers, not SDL's fallback to ALSA while it is away: here ALSA's only
  // device is the plug-in that leads to the same server, and SDL 2.26's ALSA hot-plug thread can
  // add that device to the lists that SDL_AudioQuit has just freed (it stops the thread only
  // afterwards), which the sanitized build reports as a leak on a loaded machine.
  ScopedEnvironment server_only_{"SDL_AUDIODRIVER", "pulseaudio"};
  // Five seconds loop without a seam: 440 Hz fills them with whole periods.
  std::filesystem::path tone_ = MakeTone(folder_.path() / "tone.wav", 5.0);
  AlarmPlayer player_;

 private:
  int recordings_ = 0;
};

}  // namespace tockwell::testing
