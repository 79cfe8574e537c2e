#pragma once

#include <chrono>
#include <memory>

#include "outputs/alarm_player.h"
#include "outputs/playback.h"
#include "outputs/player_requests.h"
#include "outputs/ring_volume.h"
#include "outputs/sound_file_check.h"

namespace tockwell {

// The player's thread: serves the latest request, and keeps a sound that was heard ringing
// through a lost stream (opened again at once, then once a second) until the request ends.
// Built and run on that thread, which owns the playback and the file check; only the requests
// and the volume are shared with the caller. A new request's sound starts at the volume asked;
// one opened again after a lost stream goes on at the gain it had reached.
class RequestLoop {
 public:
  RequestLoop(std::shared_ptr<PlayerRequests> requests, std::shared_ptr<const RingVolume> volume,
              SoundFileOpener open_file);
  RequestLoop(const RequestLoop&) = delete;
  RequestLoop& operator=(const RequestLoop&) = delete;

  // Until Quit's request.
  void Run();

 private:
  using Clock = std::chrono::steady_clock;

  // Opens the device and plays the served request's file, or the tone, giving the file up at
  // `give_up`; publishes what it reached.
  void Attempt(Clock::time_point give_up);
  PlayerStage TryOpen(Clock::time_point give_up);

  const std::shared_ptr<PlayerRequests> requests_;
  const std::shared_ptr<const RingVolume> volume_;
  SoundFileCheck file_check_;
  Playback playback_;
  PlayerRequests::Request served_;
  PlayerStage reached_ = PlayerStage::kIdle;
  // Once the sound of the served request has been heard, a lost stream is opened again until
  // the request ends.
  bool heard_ = false;
  Clock::time_point retry_at_;
};

}  // namespace tockwell
