#pragma once

#include <array>

#include "core/alarm_options.h"
#include "core/alarm_settings.h"
#include "core/settings_store.h"

namespace tockwell {

// Which options a save writes: all of them, or only those the user changed when the stored ones
// could not be read. One flag per field, in AlarmOptions' order.
struct OptionFields {
  std::array<bool, 7> chosen{};

  static OptionFields All();
  static OptionFields Changed(const AlarmOptions& before, const AlarmOptions& after);
  bool Any() const;
  OptionFields& operator|=(const OptionFields& other);

  friend bool operator==(const OptionFields&, const OptionFields&) = default;
};

// Fills the record from the options' key. A key that is missing is no failure (a first start, or
// settings older than the options): every option keeps its default, as does a value that is
// missing, not a DWORD, or out of its range. The settings' own key is never read here.
StoreOutcome LoadOptions(SettingsStore& store, AlarmOptions& options);

// Writes the chosen options into their key in one transaction. The key is made when it is missing,
// but only in a store whose settings' key opens for writing: a save never makes the settings' file
// or key, and never touches the settings' values.
StoreOutcome SaveOptions(SettingsStore& store, const AlarmOptions& options,
                         const OptionFields& fields = OptionFields::All());

}  // namespace tockwell
