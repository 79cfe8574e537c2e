#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/settings_store.h"

namespace tockwell::layout {

inline constexpr std::u16string_view kKeyPath = u"Software\\Quillon\\Tockwell";
// The clock's own state beside the fourteen settings, never one of them: a key of its own below
// the settings' key, in the same store.
inline constexpr std::u16string_view kStateKeyPath = u"Software\\Quillon\\Tockwell\\State";
// REG_SZ: where a damaged settings file was kept, until the user has seen the box that says so;
// empty once seen.
inline constexpr std::u16string_view kDamagedSettingsKeptAs = u"damaged_settings_kept_as";

// The alarm's options (AlarmOptions), beside the fourteen settings and never among them: one
// REG_DWORD each, named as its field.
inline constexpr std::u16string_view kOptionsKeyPath = u"Software\\Quillon\\Tockwell\\Options";
inline constexpr std::u16string_view kSnoozeMinutes = u"snooze_minutes";
inline constexpr std::u16string_view kFadeSeconds = u"fade_seconds";
inline constexpr std::u16string_view kRingMinutes = u"ring_minutes";
inline constexpr std::u16string_view kVolumePercent = u"volume_percent";
inline constexpr std::u16string_view kHeardWhenMuted = u"heard_when_muted";
inline constexpr std::u16string_view kRingOnce = u"ring_once";
inline constexpr std::u16string_view kSkippedRing = u"skipped_ring";

inline constexpr std::u16string_view kSoundFile = u"sound_file";
inline constexpr std::u16string_view kDefaultSoundFile = u"rock_classic.mp3";

// Monday first, as AlarmSettings::days.
inline constexpr std::array<std::u16string_view, 7> kDayNames = {u"Mo", u"Tu", u"We", u"Th",
                                                                 u"Fr", u"Sa", u"Su"};
inline constexpr std::u16string_view kTalk = u"talk";
inline constexpr std::u16string_view kAlarmOn = u"alarm_on";
inline constexpr std::u16string_view kSupTalk = u"suptalk";
inline constexpr std::u16string_view kAlarmHour = u"alarm_hour";
inline constexpr std::u16string_view kAlarmMin = u"alarm_min";
inline constexpr std::u16string_view kAlarmSec = u"alarm_sec";

inline constexpr std::uint32_t kDefaultAlarmHour = 7;
inline constexpr std::uint32_t kDefaultAlarmMinute = 0;
inline constexpr std::uint32_t kDefaultAlarmSecond = 0;

// What a failed local-time conversion of the alarm time is saved as.
inline constexpr std::uint32_t kUnconvertibleComponent = 0xFFFFFFFF;

// Legacy read buffer of "sound_file": 260 UTF-16 code units.
inline constexpr std::size_t kSoundFileBufferBytes = 520;

}  // namespace tockwell::layout
