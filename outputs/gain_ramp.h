#pragma once

#include <cstddef>
#include <cstdint>

namespace tockwell {

// The ring's gain on the mixed samples. It follows the level asked for in a straight line from
// the gain it has, over one second of samples: a level asked once a second, as a fade is, so
// becomes one continuous line, never a step that is heard. Used on SDL's mixing thread while
// the playback's post-mix hook is set, and by the player's thread only while it is not.
class GainRamp {
 public:
  // The device's frames a second and channels; a device of no known layout is not scaled.
  void SetDevice(int frequency, int channels);
  // The next samples start at the level then asked, without a ramp: a new ring starts where it
  // is asked to, and only a stream opened again after a loss goes on from the gain it reached.
  void StartAtLevelAsked() { jump_ = true; }
  // Scales `count` interleaved signed 16-bit samples on the way to `asked` (0..1).
  void Apply(double asked, std::int16_t* samples, std::size_t count);

 private:
  double gain_ = 1.0;
  double from_ = 1.0;
  double to_ = 1.0;
  // How far the ramp from `from_` to `to_` has come, 0..1, and how far each frame takes it.
  double progress_ = 1.0;
  double step_ = 0.0;
  std::size_t channels_ = 0;
  bool jump_ = true;
};

}  // namespace tockwell
