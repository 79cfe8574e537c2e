/*
 * Checks how SaveOptions and LoadOptions use an in-memory store: what a save writes, what damaged
 * or missing values read as, and what a failure leaves untouched. EnsureStoredDefaults runs before
 * any save that should succeed, because a save needs the settings' key to exist. Chosen() supplies
 * one full set of options that the tests save and then expect back, whole or with a single field
 * altered. Each test, and each row of a table, starts from its own store, so nothing carries over
 * between cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/alarm_options_store.h"
#include "core/alarm_settings.h"
#include "core/registry_layout.h"
#include "tests/support/memory_store.h"

namespace tockwell {
namespace {

using testing::DwordValue;
using testing::MemoryStore;
using testing::StoredValue;
using testing::StringValue;

constexpr std::u16string_view kOptions = layout::kOptionsKeyPath;

// Every option away from its default.
AlarmOptions Chosen() {
  // These values are valid as well as unusual: they come back unchanged from a save and a load.
  // That lets a field that fell back to its default be told apart from one that was kept.
  return {.snooze_minutes = 7,
          .fade_seconds = 120,
          .ring_minutes = 15,
          .volume_percent = 35,
          .heard_when_muted = 0,
          .ring_once = 1,
          .skipped_ring = 1797229800};
}

// Takes a snapshot of the settings by name. A name with no stored value is left out of the map, so
// comparing two snapshots shows a value that was added, removed or changed, but only among the
// names listed here.
std::map<std::u16string, StoredValue> MainValues(const MemoryStore& store) {
  std::map<std::u16string, StoredValue> values;
  for (const auto name : {u"sound_file", u"alarm_on", u"alarm_hour", u"alarm_min", u"alarm_sec",
                          u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su", u"talk", u"suptalk"}) {
    if (const std::optional<StoredValue> value = store.Get(layout::kKeyPath, name)) {
      values.emplace(name, *value);
    }
  }
  return values;
}

TEST(OptionsPasses, RoundTripInTheirOwnKeyOneDwordEachBesideTheUntouchedSettings) {
  MemoryStore store;
  ASSERT_TRUE(EnsureStoredDefaults(store).ok);
  const auto settings_before = MainValues(store);
  ASSERT_TRUE(SaveOptions(store, Chosen()).ok);
  EXPECT_EQ(MainValues(store), settings_before);
  // The snapshot looks up known names only, so this count is what catches an option written into
  // the settings' key by mistake.
  EXPECT_EQ(store.ValueCount(layout::kKeyPath), 14u);
  EXPECT_EQ(store.ValueCount(kOptions), 7u);
  EXPECT_EQ(store.Get(kOptions, u"snooze_minutes"), DwordValue(7));
  EXPECT_EQ(store.Get(kOptions, u"fade_seconds"), DwordValue(120));
  EXPECT_EQ(store.Get(kOptions, u"ring_minutes"), DwordValue(15));
  EXPECT_EQ(store.Get(kOptions, u"volume_percent"), DwordValue(35));
  EXPECT_EQ(store.Get(kOptions, u"heard_when_muted"), DwordValue(0));
  EXPECT_EQ(store.Get(kOptions, u"ring_once"), DwordValue(1));
  EXPECT_EQ(store.Get(kOptions, u"skipped_ring"), DwordValue(1797229800));
  // Starts at the defaults, so the comparison with Chosen() holds only if the load really filled
  // the fields.
  AlarmOptions loaded;
  const StoreOutcome outcome = LoadOptions(store, loaded);
  EXPECT_TRUE(outcome.ok);
  EXPECT_TRUE(outcome.found);
  EXPECT_EQ(loaded, Chosen());
}

// Each row spoils one value of a stored key that holds every option as chosen: that option alone
// reads as its default.
TEST(OptionsPasses, MissingMistypedAndOutOfRangeValuesReadAsTheirDefaults) {
  // The lambdas in the rows hold this by reference, so it has to outlive the table.
  const AlarmOptions defaults;
  // One spoiled value and its effect: expect edits a copy of Chosen() into the options that the
  // load should return.
  struct Row {
    const char* name;
    std::u16string_view value;
    std::optional<StoredValue> stored;  // nothing: the value is removed
    std::function<void(AlarmOptions&)> expect;
  };
  // The limits are tested from both sides where it matters: a snooze of 60 is kept while 0 and 61
  // are not. Some mistyped rows carry the number already chosen. The binary bytes 15, 0, 0, 0 are
  // 15 in little-endian order, the same as Chosen()'s ring_minutes, so a loader that ignored the
  // type would leave 15 there and fail the row, which expects the default.
  const Row rows[] = {
      {"a snooze of 0 minutes", u"snooze_minutes", DwordValue(0),
       [&](AlarmOptions& o) { o.snooze_minutes = defaults.snooze_minutes; }},
      {"a snooze of 61 minutes", u"snooze_minutes", DwordValue(61),
       [&](AlarmOptions& o) { o.snooze_minutes = defaults.snooze_minutes; }},
      {"a snooze of 60 minutes is one", u"snooze_minutes", DwordValue(60),
       [](AlarmOptions& o) { o.snooze_minutes = 60; }},
      {"a fade that is no choice", u"fade_seconds", DwordValue(20),
       [&](AlarmOptions& o) { o.fade_seconds = defaults.fade_seconds; }},
      {"a ring of 2 minutes", u"ring_minutes", DwordValue(2),
       [&](AlarmOptions& o) { o.ring_minutes = defaults.ring_minutes; }},
      {"a volume of 9 %", u"volume_percent", DwordValue(9),
       [&](AlarmOptions& o) { o.volume_percent = defaults.volume_percent; }},
      {"a volume of 101 %", u"volume_percent", DwordValue(101),
       [&](AlarmOptions& o) { o.volume_percent = defaults.volume_percent; }},
      {"a flag of 2", u"heard_when_muted", DwordValue(2),
       [&](AlarmOptions& o) { o.heard_when_muted = defaults.heard_when_muted; }},
      {"a flag of 0xFFFFFFFF", u"ring_once", DwordValue(0xFFFFFFFF),
       [&](AlarmOptions& o) { o.ring_once = defaults.ring_once; }},
      {"a string", u"fade_seconds", StringValue(u"120"),
       [&](AlarmOptions& o) { o.fade_seconds = defaults.fade_seconds; }},
      {"four bytes of REG_BINARY", u"ring_minutes",
       StoredValue{static_cast<std::uint32_t>(ValueType::Binary),
                   {std::byte{15}, std::byte{0}, std::byte{0}, std::byte{0}}},
       [&](AlarmOptions& o) { o.ring_minutes = defaults.ring_minutes; }},
      {"a DWORD of two bytes", u"volume_percent",
       StoredValue{static_cast<std::uint32_t>(ValueType::Dword), {std::byte{35}, std::byte{0}}},
       [&](AlarmOptions& o) { o.volume_percent = defaults.volume_percent; }},
      {"a DWORD of eight bytes", u"skipped_ring",
       StoredValue{static_cast<std::uint32_t>(ValueType::Dword), std::vector<std::byte>(8)},
       [](AlarmOptions& o) { o.skipped_ring = 0; }},
      {"a missing value", u"snooze_minutes", std::nullopt,
       [&](AlarmOptions& o) { o.snooze_minutes = defaults.snooze_minutes; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryStore store;
    ASSERT_TRUE(EnsureStoredDefaults(store).ok);
    ASSERT_TRUE(SaveOptions(store, Chosen()).ok);
    if (row.stored) {
      store.Put(kOptions, row.value, *row.stored);
    } else {
      store.Remove(kOptions, row.value);
    }
    // Only the row's own field departs from Chosen(), so a loader that threw away all the options
    // because of one bad value would fail here.
    AlarmOptions expected = Chosen();
    row.expect(expected);
    AlarmOptions loaded;
    // A bad value is not a store failure: the outcome stays ok and the default stands in for the
    // value.
    EXPECT_TRUE(LoadOptions(store, loaded).ok);
    EXPECT_EQ(loaded, expected);
  }
}

TEST(OptionsPasses, NoKeyIsAFirstStartAndAStoreThatFailsLeavesTheOptionsAlone) {
  MemoryStore store;
  ASSERT_TRUE(EnsureStoredDefaults(store).ok);
  // Filled with other values first, to show that a load without a key actively sets the defaults
  // and does not merely leave the object as it was.
  AlarmOptions loaded = Chosen();
  StoreOutcome outcome = LoadOptions(store, loaded);
  EXPECT_TRUE(outcome.ok);
  EXPECT_FALSE(outcome.found);
  EXPECT_EQ(loaded, AlarmOptions{}) << "settings older than the options";

  // A failed open must be distinguishable from a missing key. The missing key gives ok without
  // found and resets the options; the failure gives ok false with its reason and keeps what the
  // caller had.
  store.FailOpens(1, "database is locked");
  loaded = Chosen();
  outcome = LoadOptions(store, loaded);
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.busy);
  EXPECT_EQ(outcome.reason, "database is locked");
  EXPECT_EQ(loaded, Chosen());
}

// The options' key is made beside the settings' key only: a store without one, or one that the
// user may not write, keeps nothing of a save.
TEST(OptionsPasses, SaveNeverMakesTheSettingsOrWritesWhereTheSettingsCannotBeSaved) {
  struct Row {
    const char* name;
    // Brings the empty store into the state under test. The settings_key field says whether the
    // settings' key should exist after the refused save.
    std::function<void(MemoryStore&)> make_it_so;
    std::string reason;
    bool settings_key = true;
  };
  const Row rows[] = {
      {"no settings' key", [](MemoryStore&) {}, "the key does not exist", false},
      {"a store the user may not write",
       [](MemoryStore& store) {
         // The defaults go in before writes are refused. In the other order the settings' key
         // would be missing and this row would repeat the first one.
         EnsureStoredDefaults(store);
         store.refuse_writes = "attempt to write a readonly database";
       },
       "attempt to write a readonly database", true},
      {"a store that cannot be read",
       [](MemoryStore& store) {
         EnsureStoredDefaults(store);
         store.FailOpens(-1, "disk I/O error", false);
       },
       "disk I/O error", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryStore store;
    row.make_it_so(store);
    const StoreOutcome saved = SaveOptions(store, Chosen());
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, row.reason);
    // Ends the failures that a row set up, so that the store's contents can be inspected.
    store.FailOpens(0, {});
    EXPECT_FALSE(store.HasKey(kOptions));
    EXPECT_EQ(store.HasKey(layout::kKeyPath), row.settings_key);
  }
}

TEST(OptionsPasses, SaveWritesOnlyTheChosenFields) {
  MemoryStore store;
  ASSERT_TRUE(EnsureStoredDefaults(store).ok);
  AlarmOptions users;
  users.snooze_minutes = 5;
  users.ring_once = 1;
  ASSERT_TRUE(SaveOptions(store, users).ok);
  AlarmOptions edited;  // the defaults a clock ran on, then one option changed
  edited.fade_seconds = 30;
  // The flags follow the order of the fields, so the second one stands for fade_seconds, the one
  // option in which the two sets differ.
  EXPECT_EQ(OptionFields::Changed(AlarmOptions{}, edited).chosen,
            (std::array<bool, 7>{false, true, false, false, false, false, false}));
  EXPECT_FALSE(OptionFields{}.Any());
  // Choosing no field counts as success and changes nothing stored, although edited differs from
  // what the store holds.
  EXPECT_TRUE(SaveOptions(store, edited, OptionFields{}).ok) << "nothing to write";
  ASSERT_TRUE(SaveOptions(store, edited, OptionFields::Changed(AlarmOptions{}, edited)).ok);
  AlarmOptions loaded;
  ASSERT_TRUE(LoadOptions(store, loaded).ok);
  // The stored snooze of 5 and ring_once of 1 survive although edited holds the defaults for both.
  // Saving every field would have overwritten them; choosing the changed ones writes just the fade
  // of 30.
  AlarmOptions expected = users;
  expected.fade_seconds = 30;
  EXPECT_EQ(loaded, expected);
}

}  // namespace
}  // namespace tockwell
