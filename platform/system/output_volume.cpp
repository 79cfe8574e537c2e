#include "platform/system/output_volume.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tockwell {
namespace {

// What a system may round a volume to as it takes it in: PulseAudio keeps 1/65536 of full
// volume, Windows a float. A user's own change is larger.
constexpr double kRounding = 0.001;

bool AsLeft(const std::vector<double>& now, const std::vector<double>& left) {
  if (now.size() != left.size()) {
    return false;
  }
  for (std::size_t channel = 0; channel < now.size(); ++channel) {
    if (std::abs(now[channel] - left[channel]) > kRounding) {
      return false;
    }
  }
  return true;
}

}  // namespace

OutputVolume RaisedFor(const OutputVolume& before, double level) {
  // Also what a NaN becomes.
  if (!(level > 0.0)) {
    level = 0.0;
  }
  level = std::min(level, 1.0);
  OutputVolume raised = before;
  raised.muted = false;
  if (before.channels.empty()) {
    return raised;
  }
  const double loudest = *std::max_element(before.channels.begin(), before.channels.end());
  if (loudest >= level) {
    return raised;
  }
  for (double& channel : raised.channels) {
    channel = loudest > 0.0 && channel != loudest ? channel * level / loudest : level;
  }
  return raised;
}

OutputVolume RestoredFrom(const OutputVolume& before, const OutputVolume& left,
                          const OutputVolume& now) {
  OutputVolume restored = now;
  if (before.muted != left.muted && now.muted == left.muted) {
    restored.muted = before.muted;
  }
  if (before.channels != left.channels && AsLeft(now.channels, left.channels)) {
    restored.channels = before.channels;
  }
  return restored;
}

}  // namespace tockwell
