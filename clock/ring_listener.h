#pragma once

#include <string_view>

namespace tockwell {

// The life of one ring of the alarm.
enum class RingPhase {
  kIdle,
  // The sound is opening in the background; nobody has heard it yet.
  kStarting,
  kSoundingFile,
  // The file cannot play, and the built-in tone rings in its place.
  kSoundingTone,
  // The stream was lost while ringing and could not be opened again yet; the player keeps trying.
  kLost,
  // Silenced until the snoozed instant, when it rings again.
  kSnoozed,
};

// The alarm rings for the user: from the start of the sound until it is stopped or snoozed.
constexpr bool Ringing(RingPhase phase) {
  return phase != RingPhase::kIdle && phase != RingPhase::kSnoozed;
}

// The user has heard it: the view was told that it started and is owed its end.
constexpr bool Heard(RingPhase phase) {
  return phase == RingPhase::kSoundingFile || phase == RingPhase::kSoundingTone ||
         phase == RingPhase::kLost;
}

struct RingChange {
  RingPhase was = RingPhase::kIdle;
  RingPhase now = RingPhase::kIdle;
  // What the user must read with this change, if anything: why the file does not play, or why
  // the sound could not start or was lost.
  std::u16string_view message;

  // A start that nobody heard has failed: the message says why.
  bool StartFailed() const {
    return was == RingPhase::kStarting && now == RingPhase::kIdle && !message.empty();
  }
};

// Whoever shows the ring or keeps the system in step with it. Each change is told once.
class RingListener {
 public:
  virtual void RingChanged(const RingChange& change) = 0;

 protected:
  ~RingListener() = default;
};

}  // namespace tockwell
