/*
 * Hands the caller's latest wish to the player's thread and the thread's progress back, under one
 * mutex. Ring, Silence and Quit go through Supersede, which overwrites the request and wakes
 * AwaitNewer. The thread answers with Publish and Restart, both matched by request number, and
 * Status turns stage and deadline into what the caller sees.
 */
#include "outputs/player_requests.h"

#include <utility>

namespace tockwell {

void PlayerRequests::Init() {
  const std::lock_guard lock(mutex_);
  // Quit is final: an Init after it leaves initialised_ false.
  initialised_ = !quit_;
}

bool PlayerRequests::Ring(std::string path) {
  const std::lock_guard lock(mutex_);
  if (!initialised_) {
    return false;
  }
  // Supersede resets the stage to kIdle, so kQueued and the deadline are set after it; the lock
  // keeps the woken thread from seeing the gap.
  Supersede(true, std::move(path));
  stage_ = PlayerStage::kQueued;
  deadline_ = Clock::now() + kStartDeadline;
  return true;
}

void PlayerRequests::Silence() {
  const std::lock_guard lock(mutex_);
  Supersede(false, std::string());
}

void PlayerRequests::Quit() {
  const std::lock_guard lock(mutex_);
  initialised_ = false;
  quit_ = true;
  Supersede(false, std::string());
}

void PlayerRequests::Supersede(bool ring, std::string path) {
  ++number_;
  ring_ = ring;
  path_ = std::move(path);
  stage_ = PlayerStage::kIdle;
  // Tokens already handed out belong to the old source, so it is stopped before being replaced;
  // the new request gets a token not yet stopped.
  superseded_.request_stop();
  superseded_ = std::stop_source();
  changed_.notify_all();
}

PlayerStatus PlayerRequests::Status(Clock::time_point now) const {
  const std::lock_guard lock(mutex_);
  // A Ring at 10.0 s is due by 12.0 s: at exactly 12.0 s kOpeningDevice still reads kStarting,
  // just after it kNoDevice.
  const bool late = now > deadline_;
  switch (stage_) {
    case PlayerStage::kIdle:
      return PlayerStatus::kSilent;
    case PlayerStage::kQueued:
    case PlayerStage::kOpeningDevice:
      return late ? PlayerStatus::kNoDevice : PlayerStatus::kStarting;
    // The player's thread gives up on the file by itself at the deadline and rings the tone.
    case PlayerStage::kCheckingFile:
      return PlayerStatus::kStarting;
    // A decoder stuck in the file holds the player's thread: no tone can come.
    case PlayerStage::kLoadingFile:
      return late ? PlayerStatus::kUnplayableFile : PlayerStatus::kStarting;
    case PlayerStage::kPlaying:
      return PlayerStatus::kPlaying;
    case PlayerStage::kPlayingTone:
      return PlayerStatus::kPlayingTone;
    case PlayerStage::kUnplayableFile:
      return PlayerStatus::kUnplayableFile;
    case PlayerStage::kNoDevice:
      return PlayerStatus::kNoDevice;
  }
  return PlayerStatus::kSilent;
}

std::optional<PlayerRequests::Request> PlayerRequests::AwaitNewer(
    std::uint64_t served, std::optional<Clock::duration> watch) {
  std::unique_lock lock(mutex_);
  // Requests are not queued: if 4 and 5 are both made while the thread is busy with 3, it gets
  // only 5.
  const auto newer = [&] { return number_ != served; };
  if (watch) {
    changed_.wait_for(lock, *watch, newer);
  } else {
    changed_.wait(lock, newer);
  }
  if (!newer()) {
    return std::nullopt;
  }
  return Request{
      .number = number_,
      .ring = ring_,
      .path = path_,
      .deadline = deadline_,
      .quit = quit_,
      .superseded = superseded_.get_token(),
  };
}

void PlayerRequests::Publish(std::uint64_t served, PlayerStage reached) {
  const std::lock_guard lock(mutex_);
  if (served == number_ && ring_) {
    stage_ = reached;
  }
}

std::optional<PlayerRequests::Clock::time_point> PlayerRequests::Restart(std::uint64_t served) {
  const std::lock_guard lock(mutex_);
  if (served != number_ || !ring_) {
    return std::nullopt;
  }
  stage_ = PlayerStage::kOpeningDevice;
  deadline_ = Clock::now() + kStartDeadline;
  return deadline_;
}

}  // namespace tockwell
