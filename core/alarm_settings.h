#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/local_time.h"
#include "core/settings_store.h"

namespace tockwell {

// The user's whole configuration. Integer flags count as on only when exactly 1
// (suptalk: when non-zero); the store keeps whatever 32-bit value it is given.
struct AlarmSettings {
  std::int32_t alarm_on = 0;
  TimePoint alarm_time = 0;            // only its local hour, minute and second matter
  std::array<std::int32_t, 7> days{};  // Monday first
  std::int32_t talk = 0;
  std::int32_t suptalk = 0;
  std::u16string sound_file;

  friend bool operator==(const AlarmSettings&, const AlarmSettings&) = default;
};

// Which settings a save writes: all of them, or only those the user changed when the stored
// ones could not be read.
struct SettingsFields {
  bool alarm_on = false;
  bool alarm_time = false;  // its time of day: the three alarm components
  std::array<bool, 7> days{};
  bool talk = false;
  bool suptalk = false;
  bool sound_file = false;

  static SettingsFields All();
  // The fields that differ; an alarm time only when its local time of day differs.
  static SettingsFields Changed(const AlarmSettings& before, const AlarmSettings& after,
                                const LocalCalendar& calendar);
  bool Any() const;
  SettingsFields& operator|=(const SettingsFields& other);

  friend bool operator==(const SettingsFields&, const SettingsFields&) = default;
};

// How a pass over the store ended. Not ok only when the store failed, with its reason; a key
// that a load does not find is no failure (a first start), one that a save does not find is.
struct StoreOutcome {
  bool ok = true;
  std::string reason;
  // Failed only because another program held the store for the moment.
  bool busy = false;
  // A load found the settings' key: not so at a first start, nor in a store that holds none.
  bool found = true;

  // A load whose key did not open: a missing key is no failure, any other reason is.
  static StoreOutcome OfKeyNotOpened(const SettingsStore& store);
};

// Creates the settings key with its fourteen defaults when the key does not exist; fails when it
// can be neither read nor made. A damaged store that the creation replaced is recorded as unseen
// damage (below).
StoreOutcome EnsureStoredDefaults(SettingsStore& store);

// Fills the record from the key; a value that cannot be read leaves its field alone,
// and the alarm time always comes out valid (an unusable component takes its default).
StoreOutcome LoadSettings(SettingsStore& store, const LocalCalendar& calendar,
                          AlarmSettings& settings);

// Writes the chosen values, all fourteen unless told otherwise, into the existing key in one
// transaction; never creates the key.
StoreOutcome SaveSettings(SettingsStore& store, const LocalCalendar& calendar,
                          const AlarmSettings& settings,
                          const SettingsFields& fields = SettingsFields::All());

// Whether a save could land now: the key opens for writing. Nothing is written.
StoreOutcome CanSaveSettings(SettingsStore& store);

// Where the damaged settings that a start replaced with the defaults were kept, until the user has
// seen it said (MarkSettingsDamageSeen); empty when there is nothing to tell. Kept in the store,
// outside the settings' key, so that a clock closed before the user saw it tells it again.
std::u16string UnseenSettingsDamage(SettingsStore& store);
bool MarkSettingsDamageSeen(SettingsStore& store);

// The time point of an alarm time of day, on the given day or, when a clock change skips that
// time there, on a neighbouring one; nothing when it cannot be made.
std::optional<TimePoint> AlarmTimePoint(const LocalCalendar& calendar, LocalDateTime alarm);

}  // namespace tockwell
