/*
 * Loads and saves the alarm's options as DWORD values in a key of their own. One table pairs each
 * value's name with its field, and loading, saving and comparing all walk it, so a flag in
 * OptionFields belongs to the table row of the same index. Loading fills a fresh record and hands
 * it over only when the store did not fail. Saving writes the chosen fields and commits them
 * together, after making the key if need be.
 */
#include "core/alarm_options_store.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/registry_layout.h"

namespace tockwell {
namespace {

struct OptionValue {
  std::u16string_view name;
  std::uint32_t AlarmOptions::*field;
};

// In AlarmOptions' order, as OptionFields counts them.
constexpr std::array<OptionValue, 7> kOptionValues = {{
    {layout::kSnoozeMinutes, &AlarmOptions::snooze_minutes},
    {layout::kFadeSeconds, &AlarmOptions::fade_seconds},
    {layout::kRingMinutes, &AlarmOptions::ring_minutes},
    {layout::kVolumePercent, &AlarmOptions::volume_percent},
    {layout::kHeardWhenMuted, &AlarmOptions::heard_when_muted},
    {layout::kRingOnce, &AlarmOptions::ring_once},
    {layout::kSkippedRing, &AlarmOptions::skipped_ring},
}};

constexpr auto kDword = static_cast<std::uint32_t>(ValueType::Dword);

// An outcome that failed carries a reason even when the store gives none.
StoreOutcome StoreFailed(const SettingsStore& store) {
  const std::string reason = store.FailureReason();
  return {false, reason.empty() ? std::string("the settings store refused the change") : reason,
          store.FailedBusy()};
}

// A REG_DWORD of exactly four bytes; nothing for anything else.
std::optional<std::uint32_t> QueryDword(StoreKey& key, std::u16string_view name) {
  std::array<std::byte, 4> bytes{};
  const QueryResult result = key.Query(name, bytes);
  if (result.status != QueryStatus::Ok || result.type != kDword || result.size != bytes.size()) {
    return std::nullopt;
  }
  // The lowest byte comes first: 2C 01 00 00 reads as 0x2C + 0x01 * 256 = 300.
  return std::to_integer<std::uint32_t>(bytes[0]) | std::to_integer<std::uint32_t>(bytes[1]) << 8 |
         std::to_integer<std::uint32_t>(bytes[2]) << 16 |
         std::to_integer<std::uint32_t>(bytes[3]) << 24;
}

bool SetDword(StoreKey& key, std::u16string_view name, std::uint32_t value) {
  const std::array<std::byte, 4> bytes = {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF),
                                          std::byte((value >> 16) & 0xFF),
                                          std::byte((value >> 24) & 0xFF)};
  return key.Set(name, kDword, bytes);
}

// The options' key for writing. A missing one is made only beside a settings' key that takes a
// save, so that a damaged, missing or refused settings file fails here for its own reason, as the
// settings' save does, rather than being set aside or made anew for the options.
std::unique_ptr<StoreKey> OpenOptionsForWriting(SettingsStore& store, StoreOutcome& outcome) {
  if (std::unique_ptr<StoreKey> key = store.Open(layout::kOptionsKeyPath, StoreMode::Write)) {
    return key;
  }
  // The key that CanSaveSettings opens is closed again when it returns, before Create asks for one
  // to write with. On success the outcome stays a success unless Create fails.
  if (outcome = CanSaveSettings(store); !outcome.ok) {
    return nullptr;
  }
  std::unique_ptr<StoreKey> key = store.Create(layout::kOptionsKeyPath);
  if (!key) {
    outcome = StoreFailed(store);
  }
  return key;
}

}  // namespace

OptionFields OptionFields::All() {
  OptionFields all;
  all.chosen.fill(true);
  return all;
}

OptionFields OptionFields::Changed(const AlarmOptions& before, const AlarmOptions& after) {
  OptionFields changed;
  for (std::size_t at = 0; at < kOptionValues.size(); ++at) {
    // Both the flag and the table row are found by the same index, so the two arrays must keep the
    // same length and order.
    changed.chosen[at] = before.*kOptionValues[at].field != after.*kOptionValues[at].field;
  }
  return changed;
}

bool OptionFields::Any() const {
  return std::find(chosen.begin(), chosen.end(), true) != chosen.end();
}

OptionFields& OptionFields::operator|=(const OptionFields& other) {
  for (std::size_t at = 0; at < chosen.size(); ++at) {
    chosen[at] = chosen[at] || other.chosen[at];
  }
  return *this;
}

// On failure the caller's options stay untouched. A key that is merely missing counts as success
// and resets them all to their defaults.
StoreOutcome LoadOptions(SettingsStore& store, AlarmOptions& options) {
  std::unique_ptr<StoreKey> key = store.Open(layout::kOptionsKeyPath, StoreMode::Read);
  AlarmOptions loaded;
  StoreOutcome outcome;
  if (!key) {
    outcome = StoreOutcome::OfKeyNotOpened(store);
  } else {
    for (const OptionValue& value : kOptionValues) {
      // A value that is missing or malformed leaves the field at the default it was built with.
      if (const std::optional<std::uint32_t> stored = QueryDword(*key, value.name)) {
        loaded.*value.field = *stored;
      }
    }
  }
  key.reset();
  if (outcome.ok) {
    options = WithinRange(loaded);
  }
  return outcome;
}

StoreOutcome SaveOptions(SettingsStore& store, const AlarmOptions& options,
                         const OptionFields& fields) {
  // With nothing chosen the store is not even opened, so a missing key is not made.
  if (!fields.Any()) {
    return {};
  }
  StoreOutcome outcome;
  std::unique_ptr<StoreKey> key = OpenOptionsForWriting(store, outcome);
  if (!key) {
    return outcome;
  }
  bool written = true;
  for (std::size_t at = 0; at < kOptionValues.size(); ++at) {
    if (fields.chosen[at]) {
      // The write stands before "&& written": the other way round, the first failure would skip
      // all later writes.
      written = SetDword(*key, kOptionValues[at].name, options.*kOptionValues[at].field) && written;
    }
  }
  // Commit comes first in the test, so the values that were accepted are still committed when one
  // write failed; the save is reported as failed all the same.
  if (!key->Commit() || !written) {
    return StoreFailed(store);
  }
  return {};
}

}  // namespace tockwell
