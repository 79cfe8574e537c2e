/*
 * Puts the default in place of each checked option that lies outside its range or its list of
 * choices, one field at a time, so that one bad value does not cost the others.
 */
#include "core/alarm_options.h"

#include <algorithm>

namespace tockwell {
namespace {

template <std::size_t N>
bool OneOf(std::uint32_t value, const std::array<std::uint32_t, N>& choices) {
  return std::find(choices.begin(), choices.end(), value) != choices.end();
}

bool Within(std::uint32_t value, std::uint32_t lowest, std::uint32_t highest) {
  return value >= lowest && value <= highest;
}

}  // namespace

AlarmOptions WithinRange(const AlarmOptions& options) {
  const AlarmOptions defaults;
  AlarmOptions kept = options;
  if (!Within(kept.snooze_minutes, kFewestSnoozeMinutes, kMostSnoozeMinutes)) {
    kept.snooze_minutes = defaults.snooze_minutes;
  }
  // Lying between two choices is not enough: 45 seconds is not in the list and becomes 0.
  if (!OneOf(kept.fade_seconds, kFadeSecondsChoices)) {
    kept.fade_seconds = defaults.fade_seconds;
  }
  if (!OneOf(kept.ring_minutes, kRingMinutesChoices)) {
    kept.ring_minutes = defaults.ring_minutes;
  }
  if (!Within(kept.volume_percent, kQuietestVolumePercent, kLoudestVolumePercent)) {
    kept.volume_percent = defaults.volume_percent;
  }
  if (kept.heard_when_muted > 1) {
    kept.heard_when_muted = defaults.heard_when_muted;
  }
  if (kept.ring_once > 1) {
    kept.ring_once = defaults.ring_once;
  }
  // The skipped ring passes through unchecked, as any 32-bit number can be an instant.
  return kept;
}

}  // namespace tockwell
