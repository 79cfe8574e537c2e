#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "outputs/alarm_player.h"

namespace tockwell {

// How far the player's thread got with a request.
enum class PlayerStage {
  kIdle,
  // Asked for; the player's thread has not taken the request yet.
  kQueued,
  kOpeningDevice,
  // The device is open; the file is being opened and looked at, on a thread of its own.
  kCheckingFile,
  kLoadingFile,
  kPlaying,
  kPlayingTone,
  kUnplayableFile,
  kNoDevice,
};

inline bool IsHeard(PlayerStage stage) {
  return stage == PlayerStage::kPlaying || stage == PlayerStage::kPlayingTone;
}

inline bool IsFailure(PlayerStage stage) {
  return stage == PlayerStage::kUnplayableFile || stage == PlayerStage::kNoDevice;
}

// What the caller and the player's thread share: the latest request, and how far the thread got
// with it. Every method takes the one lock, and none holds it across a call into the sound
// library or the file system, so the caller never waits for either.
//
// Invariants:
// - Each Ring, Silence and Quit is a new request, numbered one above the one before; the thread
//   serves only the latest, and a stage reached for an older one is dropped.
// - A silent request is at kIdle and names no file; only a ringing one moves on.
// - A ringing request must be heard by its deadline, two seconds after it was made or after its
//   lost stream was found (Restart); Status judges the stage reached against it.
// - Nothing rings before Init, nor ever after Quit.
// - A request's `superseded` token is stopped by the request after it, so a wait on its behalf
//   ends then.
class PlayerRequests {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kStartDeadline = std::chrono::seconds(2);

  struct Request {
    std::uint64_t number = 0;
    bool ring = false;
    // Empty for a ringing request whose name names no file: the tone rings at once.
    std::string path;
    Clock::time_point deadline;
    // Quit's request: the thread ends.
    bool quit = false;
    std::stop_token superseded;
  };

  // The caller's side.
  void Init();
  // Asks for `path` to ring; false, and nothing asked, before Init and after Quit.
  bool Ring(std::string path);
  void Silence();
  void Quit();
  PlayerStatus Status(Clock::time_point now) const;

  // The player's thread's side.
  // A request newer than `served`, as soon as one is made; nothing when `watch` passed first.
  // Without `watch`, waits for one.
  std::optional<Request> AwaitNewer(std::uint64_t served, std::optional<Clock::duration> watch);
  void Publish(std::uint64_t served, PlayerStage reached);
  // The served request's lost stream is opened again as a start of its own: its new deadline,
  // or nothing when a newer request came.
  std::optional<Clock::time_point> Restart(std::uint64_t served);

 private:
  void Supersede(bool ring, std::string path);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t number_ = 0;
  bool ring_ = false;
  std::string path_;
  PlayerStage stage_ = PlayerStage::kIdle;
  Clock::time_point deadline_;
  bool initialised_ = false;
  bool quit_ = false;
  std::stop_source superseded_;
};

}  // namespace tockwell
