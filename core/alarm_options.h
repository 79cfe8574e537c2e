#pragma once

#include <array>
#include <cstdint>

namespace tockwell {

// The alarm's options beyond its fourteen settings. Kept in a key of their own, one DWORD each,
// named as the fields; a value that is missing, of another type or out of range reads as its
// default.
struct AlarmOptions {
  std::uint32_t snooze_minutes = 10;
  // From quiet to the alarm's volume over this many seconds; 0: at once.
  std::uint32_t fade_seconds = 0;
  // The ring stops by itself after this many minutes; 0: it rings until stopped.
  std::uint32_t ring_minutes = 0;
  std::uint32_t volume_percent = 100;
  std::uint32_t heard_when_muted = 1;
  std::uint32_t ring_once = 0;
  // The instant of the ring to skip, in seconds since 1970; 0: none.
  std::uint32_t skipped_ring = 0;

  friend bool operator==(const AlarmOptions&, const AlarmOptions&) = default;
};

inline constexpr std::uint32_t kFewestSnoozeMinutes = 1;
inline constexpr std::uint32_t kMostSnoozeMinutes = 60;
inline constexpr std::uint32_t kQuietestVolumePercent = 10;
inline constexpr std::uint32_t kLoudestVolumePercent = 100;
inline constexpr std::array<std::uint32_t, 6> kFadeSecondsChoices = {0, 15, 30, 60, 120, 300};
inline constexpr std::array<std::uint32_t, 7> kRingMinutesChoices = {0, 1, 5, 10, 15, 30, 60};

// Each field as given when it is one of its own values, else its default.
AlarmOptions WithinRange(const AlarmOptions& options);

}  // namespace tockwell
