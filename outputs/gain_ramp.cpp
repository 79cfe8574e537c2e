/*
 * Scales mixed samples in place along a linear ramp whose position carries over between calls, so
 * one ramp can span many buffers. Until SetDevice gives a valid layout, Apply returns at once and
 * a pending jump stays pending.
 */
#include "outputs/gain_ramp.h"

#include <algorithm>
#include <cmath>

namespace tockwell {
namespace {

constexpr double kRampSeconds = 1.0;

}  // namespace

void GainRamp::SetDevice(int frequency, int channels) {
  const bool known = frequency > 0 && channels > 0;
  channels_ = known ? static_cast<std::size_t>(channels) : 0;
  step_ = known ? 1.0 / (kRampSeconds * frequency) : 0.0;
}

void GainRamp::Apply(double asked, std::int16_t* samples, std::size_t count) {
  if (channels_ == 0) {
    return;
  }
  if (jump_) {
    jump_ = false;
    gain_ = from_ = to_ = asked;
    progress_ = 1.0;
  } else if (asked != to_) {
    // A ramp cut short goes on from the gain reached: half way from 1.0 to 0.5 that is 0.75, so a
    // new level starts there without a step.
    from_ = gain_;
    to_ = asked;
    progress_ = 0.0;
  }
  // The sound's own samples, untouched.
  if (progress_ >= 1.0 && gain_ == 1.0) {
    return;
  }
  const std::size_t frames = count / channels_;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    if (progress_ < 1.0) {
      progress_ = std::min(1.0, progress_ + step_);
      // The end is exactly `to_`, because the early return above compares the gain with 1.0.
      gain_ = progress_ >= 1.0 ? to_ : from_ + (to_ - from_) * progress_;
    }
    std::int16_t* const first = samples + frame * channels_;
    for (std::int16_t* sample = first; sample != first + channels_; ++sample) {
      // Within 16 bits: the gain is at most 1.
      *sample = static_cast<std::int16_t>(std::lrint(*sample * gain_));
    }
  }
}

}  // namespace tockwell
