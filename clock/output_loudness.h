#pragma once

#include <functional>
#include <memory>

namespace tockwell {

// The system's sound output that the alarm plays on, made loud enough for one ring: unmuted and
// raised to at least `level` (0..1 of the output's full volume) when the ring starts, and put
// back exactly as it was (mute and volume) when the ring ends, however it ends. Both return at
// once: the system is asked off the caller's thread. A system that refuses is written on
// standard error, never shown; the alarm rings as it can.
class OutputLoudness {
 public:
  virtual ~OutputLoudness() = default;  // restores, if a ring is still raised
  virtual void Raise(double level) = 0;
  virtual void Restore() = 0;
};

using OutputLoudnessFactory = std::function<std::unique_ptr<OutputLoudness>()>;

}  // namespace tockwell
