#include "platform/system/output_volume.h"

#include <algorithm>

namespace tockwell {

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
  if (before.channels != left.channels && now.channels == left.channels) {
    restored.channels = before.channels;
  }
  return restored;
}

}  // namespace tockwell
