#pragma once

#include <cstdint>
#include <vector>

namespace tockwell {

// The tone that rings in place of an alarm file that cannot play: four beeps of 200 ms, 50 ms
// apart, alternating 1000 Hz and 800 Hz, then 500 ms of rest; 1.5 s, looped. Sines that peak at
// half of full scale (-6 dBFS): as loud as a loud alarm file, with room left for a resampler.
inline constexpr int kAlarmToneHighHz = 1000;
inline constexpr int kAlarmToneLowHz = 800;
inline constexpr double kAlarmTonePeak = 0.5;

// One loop of the tone as signed 16-bit samples at `frequency`, the same on each of `channels`,
// interleaved.
std::vector<std::int16_t> AlarmToneLoop(int frequency, int channels);

}  // namespace tockwell
