#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/alarm_settings.h"
#include "core/registry_layout.h"
#include "core/text.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell {
namespace {

using testing::DwordValue;
using testing::FixedCalendar;
using testing::MemoryStore;
using testing::StoredValue;
using testing::StringValue;
using testing::TimeZoneGuard;

constexpr std::u16string_view kKey = layout::kKeyPath;

StoredValue Bytes(std::uint32_t type, std::vector<unsigned char> bytes) {
  StoredValue value{type, {}};
  for (unsigned char b : bytes) {
    value.data.push_back(std::byte(b));
  }
  return value;
}

class SettingsPasses : public ::testing::Test {
 protected:
  TimeZoneGuard zone_{"Europe/Prague"};
  FixedCalendar calendar_{{2026, 12, 14, 10, 11, 12}};
  MemoryStore store_;

  AlarmSettings Load() {
    AlarmSettings settings;
    LoadSettings(store_, calendar_, settings);
    return settings;
  }
  LocalTimeFields AlarmFields(const AlarmSettings& settings) {
    return calendar_.FieldsOf(settings.alarm_time);
  }
  void StoreDefaults() { EnsureStoredDefaults(store_); }
};

TEST_F(SettingsPasses, FirstStartWritesTheFourteenDefaultsAndLoadsThem) {
  StoreDefaults();
  ASSERT_EQ(store_.ValueCount(kKey), 14u);
  EXPECT_TRUE(store_.HasKey(u"Software"));
  EXPECT_TRUE(store_.HasKey(u"Software\\Quillon"));
  EXPECT_EQ(store_.Get(kKey, u"sound_file"), StringValue(u"rock_classic.mp3"));
  EXPECT_EQ(store_.Get(kKey, u"sound_file")->data.size(), 34u);
  for (auto name : {u"Mo", u"Tu", u"We", u"Th", u"Fr", u"Sa", u"Su", u"talk", u"alarm_on",
                    u"suptalk", u"alarm_min", u"alarm_sec"}) {
    EXPECT_EQ(store_.Get(kKey, name), DwordValue(0)) << ToUtf8(name).value_or("");
  }
  EXPECT_EQ(store_.Get(kKey, u"alarm_hour"), DwordValue(7));

  AlarmSettings loaded = Load();
  AlarmSettings expected;
  expected.sound_file = u"rock_classic.mp3";
  expected.alarm_time = loaded.alarm_time;
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(AlarmFields(loaded), (LocalTimeFields{7, 0, 0, 1}));  // loaded on a Monday
}

TEST_F(SettingsPasses, ExistingKeyIsNeverTouchedByDefaults) {
  store_.Put(kKey, u"talk", StringValue(u"not a number"));
  StoreDefaults();
  EXPECT_EQ(store_.writes, 0);
  EXPECT_EQ(store_.ValueCount(kKey), 1u);
}

TEST_F(SettingsPasses, MissingValueLoadsAsItsInitialValueAndIsWrittenBackOnSave) {
  StoreDefaults();
  store_.Put(kKey, u"talk", DwordValue(1));
  store_.Put(kKey, u"Fr", DwordValue(1));
  AlarmSettings settings = Load();
  ASSERT_EQ(settings.talk, 1);
  store_.Remove(kKey, u"talk");
  store_.Remove(kKey, u"sound_file");
  StoreDefaults();
  EXPECT_FALSE(store_.Get(kKey, u"talk").has_value());

  AlarmSettings reloaded = Load();
  EXPECT_EQ(reloaded.talk, 0);
  EXPECT_EQ(reloaded.days[4], 1);
  EXPECT_EQ(reloaded.sound_file, u"");
  SaveSettings(store_, calendar_, reloaded);
  EXPECT_EQ(store_.Get(kKey, u"talk"), DwordValue(0));
  EXPECT_EQ(store_.Get(kKey, u"sound_file"), StringValue(u""));
  EXPECT_EQ(store_.Get(kKey, u"sound_file")->data.size(), 2u);
  EXPECT_EQ(store_.ValueCount(kKey), 14u);
}

TEST_F(SettingsPasses, RoundTripOfEveryField) {
  StoreDefaults();
  AlarmSettings settings;
  settings.alarm_on = 2;  // only the store can hold it; kept as it is
  settings.alarm_time = *calendar_.ToTimePoint({2026, 6, 1, 23, 59, 58});
  settings.days = {1, 0, 1, 0, 1, 0, 7};
  settings.talk = 1;
  settings.suptalk = -5;
  settings.sound_file = u"/home/j\u00e9\u010d/B\u00e9ll.mp3";
  SaveSettings(store_, calendar_, settings);
  EXPECT_EQ(store_.Get(kKey, u"alarm_on"), DwordValue(2));
  EXPECT_EQ(store_.Get(kKey, u"suptalk"), DwordValue(0xFFFFFFFB));

  AlarmSettings loaded = Load();
  EXPECT_EQ(AlarmFields(loaded), (LocalTimeFields{23, 59, 58, 1}));
  loaded.alarm_time = settings.alarm_time;  // the date is the day of loading
  EXPECT_EQ(loaded, settings);
}

TEST_F(SettingsPasses, SoundFileOfAnyLengthLoadsWhole) {
  StoreDefaults();
  const std::pair<const char*, std::u16string> rows[] = {
      {"259 characters", std::u16string(259, u'a')},
      {"260 characters", std::u16string(260, u'b')},
      {"300 characters", u"/" + std::u16string(299, u'c')},
      {"empty", u""},
  };
  for (const auto& [name, path] : rows) {
    SCOPED_TRACE(name);
    AlarmSettings settings;
    settings.sound_file = path;
    SaveSettings(store_, calendar_, settings);
    EXPECT_EQ(Load().sound_file, path);
  }
}

TEST_F(SettingsPasses, SoundFileDataIsTakenUpToItsFirstNulWhateverItsType) {
  StoreDefaults();
  const std::pair<StoredValue, std::u16string> rows[] = {
      {Bytes(1, {}), u""},                             // REG_SZ with no data at all
      {Bytes(2, {'a', 0, '%', 0, 0, 0}), u"a%"},       // REG_EXPAND_SZ, unexpanded
      {Bytes(3, {'x', 0, 'y', 0}), u"xy"},             // no NUL: the whole data
      {Bytes(1, {'a', 0, 0, 0, 'b', 0, 0, 0}), u"a"},  // stops at the first NUL
      {Bytes(1, {'a', 0, 'b'}), u"ab"},                // odd size
      {DwordValue(0x00420041), u"AB"},
  };
  for (const auto& [stored, expected] : rows) {
    store_.Put(kKey, u"sound_file", stored);
    EXPECT_EQ(Load().sound_file, expected);
  }
  // No NUL and longer than the customary buffer.
  StoredValue long_value = StringValue(std::u16string(400, u'z'));
  long_value.data.resize(800);
  store_.Put(kKey, u"sound_file", long_value);
  EXPECT_EQ(Load().sound_file, std::u16string(400, u'z'));
}

TEST_F(SettingsPasses, AlarmComponentsTakeTheirLow16BitsOrTheirDefault) {
  struct Row {
    const char* name;
    std::u16string_view value_name;
    std::optional<StoredValue> stored;  // nothing: removed
    LocalTimeFields expected;
  };
  const Row rows[] = {
      {"hour with bit 16 set", u"alarm_hour", DwordValue(0x10007 + 2), {9, 15, 30, 1}},
      {"hour 23", u"alarm_hour", DwordValue(23), {23, 15, 30, 1}},
      {"hour 24", u"alarm_hour", DwordValue(24), {7, 15, 30, 1}},
      {"hour after a failed save", u"alarm_hour", DwordValue(0xFFFFFFFF), {7, 15, 30, 1}},
      {"minute 60", u"alarm_min", DwordValue(60), {6, 0, 30, 1}},
      {"second missing", u"alarm_sec", std::nullopt, {6, 15, 0, 1}},
      {"minute as two bytes", u"alarm_min", Bytes(3, {45, 0}), {6, 45, 30, 1}},
      {"minute as one byte", u"alarm_min", Bytes(3, {5}), {6, 5, 30, 1}},
      {"second larger than four bytes", u"alarm_sec", Bytes(3, {1, 0, 0, 0, 0}), {6, 15, 0, 1}},
      {"hour stored as a string", u"alarm_hour", Bytes(1, {'8', 0}), {7, 15, 30, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    store_.Put(kKey, u"alarm_hour", DwordValue(6));
    store_.Put(kKey, u"alarm_min", DwordValue(15));
    store_.Put(kKey, u"alarm_sec", DwordValue(30));
    if (row.stored) {
      store_.Put(kKey, row.value_name, *row.stored);
    } else {
      store_.Remove(kKey, row.value_name);
    }
    EXPECT_EQ(AlarmFields(Load()), row.expected);
  }
}

TEST_F(SettingsPasses, IntegerFieldsTakeShortValuesIntoTheirLowBytesOnly) {
  StoreDefaults();
  store_.Put(kKey, u"alarm_on", Bytes(3, {2, 1}));
  store_.Put(kKey, u"talk", Bytes(3, {1, 0, 0, 0, 0, 0, 0, 0}));  // too large: left alone
  AlarmSettings settings;
  settings.alarm_on = static_cast<std::int32_t>(0xAABBCCDD);
  settings.talk = 5;
  LoadSettings(store_, calendar_, settings);
  EXPECT_EQ(static_cast<std::uint32_t>(settings.alarm_on), 0xAABB0102u);
  EXPECT_EQ(settings.talk, 5);
}

TEST_F(SettingsPasses, UnconvertibleAlarmTimeIsSavedAsAllOnesAndLoadsAsTheDefault) {
  StoreDefaults();
  AlarmSettings settings;
  settings.alarm_time = std::numeric_limits<TimePoint>::max();
  SaveSettings(store_, calendar_, settings);
  EXPECT_EQ(store_.Get(kKey, u"alarm_hour"), DwordValue(0xFFFFFFFF));
  EXPECT_EQ(AlarmFields(Load()), (LocalTimeFields{7, 0, 0, 1}));
}

TEST_F(SettingsPasses, AlarmTimeInsideTheSpringGapKeepsItsTimeOfDay) {
  StoreDefaults();
  store_.Put(kKey, u"alarm_hour", DwordValue(2));
  store_.Put(kKey, u"alarm_min", DwordValue(30));
  FixedCalendar change_day({2026, 3, 29, 12, 0, 0});
  AlarmSettings settings;
  LoadSettings(store_, change_day, settings);
  EXPECT_EQ(change_day.FieldsOf(settings.alarm_time).hour, 2);
  EXPECT_EQ(change_day.FieldsOf(settings.alarm_time).minute, 30);
  SaveSettings(store_, change_day, settings);
  EXPECT_EQ(store_.Get(kKey, u"alarm_hour"), DwordValue(2));
}

TEST_F(SettingsPasses, ClockBefore1900GivesAlarmTimeZero) {
  StoreDefaults();
  FixedCalendar ancient({1899, 12, 31, 23, 0, 0});
  AlarmSettings settings;
  settings.alarm_time = 12345;
  LoadSettings(store_, ancient, settings);
  EXPECT_EQ(settings.alarm_time, 0);
}

TEST_F(SettingsPasses, UnreachableKeyLeavesEveryFieldAndStillMakesAValidAlarmTime) {
  store_.refuse_create = true;
  StoreDefaults();
  EXPECT_FALSE(store_.HasKey(kKey));
  AlarmSettings settings;
  settings.days[2] = 1;
  settings.sound_file = u"kept?";
  LoadSettings(store_, calendar_, settings);
  EXPECT_EQ(settings.days[2], 1);
  EXPECT_EQ(settings.sound_file, u"");  // a failed read of the path gives the empty string
  EXPECT_EQ(AlarmFields(settings), (LocalTimeFields{7, 0, 0, 1}));
}

TEST_F(SettingsPasses, RemovedKeyIsNotRecreatedBySaveButByTheNextStart) {
  StoreDefaults();
  store_.RemoveKey(kKey);
  int writes_before = store_.writes;
  AlarmSettings settings;
  settings.talk = 1;
  SaveSettings(store_, calendar_, settings);
  EXPECT_EQ(store_.writes, writes_before);
  EXPECT_FALSE(store_.HasKey(kKey));
  StoreDefaults();
  EXPECT_EQ(store_.ValueCount(kKey), 14u);
  EXPECT_EQ(Load().talk, 0);
}

}  // namespace
}  // namespace tockwell
