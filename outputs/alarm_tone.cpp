#include "outputs/alarm_tone.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace tockwell {
namespace {

constexpr double kBeepSeconds = 0.2;
constexpr double kGapSeconds = 0.05;
constexpr int kBeeps = 4;
constexpr double kRestSeconds = 0.5;
// Each beep fades in and out this fast: a sine cut off mid-swing clicks.
constexpr double kRampSeconds = 0.005;

}  // namespace

std::vector<std::int16_t> AlarmToneLoop(int frequency, int channels) {
  if (frequency <= 0 || channels <= 0) {
    return {};
  }
  const double rate = frequency;
  const auto frames = [rate](double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * rate));
  };
  const std::size_t beep = frames(kBeepSeconds);
  const std::size_t ramp = frames(kRampSeconds);
  const std::size_t step = beep + frames(kGapSeconds);
  const std::size_t loop = step * kBeeps + frames(kRestSeconds);
  const auto width = static_cast<std::size_t>(channels);

  std::vector<std::int16_t> samples(loop * width, 0);
  for (int index = 0; index < kBeeps; ++index) {
    const double pitch = index % 2 == 0 ? kAlarmToneHighHz : kAlarmToneLowHz;
    const std::size_t first = static_cast<std::size_t>(index) * step;
    for (std::size_t frame = 0; frame < beep; ++frame) {
      const std::size_t edge = std::min(frame, beep - 1 - frame);
      const double envelope =
          edge >= ramp ? 1.0
                       : 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) /
                                              static_cast<double>(ramp));
      const double value =
          kAlarmTonePeak * envelope *
          std::sin(2.0 * std::numbers::pi * pitch * static_cast<double>(frame) / rate);
      const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0));
      for (std::size_t channel = 0; channel < width; ++channel) {
        samples[(first + frame) * width + channel] = sample;
      }
    }
  }
  return samples;
}

}  // namespace tockwell
