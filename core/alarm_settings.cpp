#include "core/alarm_settings.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/registry_layout.h"
#include "core/text.h"

namespace tockwell {

namespace {

using DwordBytes = std::array<std::byte, 4>;

constexpr auto kString = static_cast<std::uint32_t>(ValueType::String);
constexpr auto kExpandString = static_cast<std::uint32_t>(ValueType::ExpandString);
constexpr auto kDword = static_cast<std::uint32_t>(ValueType::Dword);

DwordBytes EncodeDword(std::uint32_t value) {
  return {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF), std::byte((value >> 16) & 0xFF),
          std::byte((value >> 24) & 0xFF)};
}

std::uint32_t DecodeDword(const DwordBytes& bytes) {
  return std::to_integer<std::uint32_t>(bytes[0]) | std::to_integer<std::uint32_t>(bytes[1]) << 8 |
         std::to_integer<std::uint32_t>(bytes[2]) << 16 |
         std::to_integer<std::uint32_t>(bytes[3]) << 24;
}

// UTF-16LE with one terminating NUL, the characters taken up to the first NUL.
std::vector<std::byte> EncodeRegistryString(std::u16string_view text) {
  text = text.substr(0, text.find(u'\0'));
  std::vector<std::byte> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t unit : text) {
    bytes.push_back(std::byte(unit & 0xFF));
    bytes.push_back(std::byte(unit >> 8));
  }
  bytes.push_back(std::byte{0});
  bytes.push_back(std::byte{0});
  return bytes;
}

// Reads a value of any size: first into the customary buffer, then, when the data is larger,
// into one of its size. Paths the program saved itself can be longer than the old 259 limit.
struct WholeValue {
  QueryResult result;
  std::vector<std::byte> data;
};

WholeValue QueryWhole(StoreKey& key, std::u16string_view name) {
  WholeValue value;
  value.data.assign(layout::kSoundFileBufferBytes, std::byte{0});
  value.result = key.Query(name, value.data);
  if (value.result.status == QueryStatus::MoreData) {
    value.data.assign(value.result.size, std::byte{0});
    value.result = key.Query(name, value.data);
  }
  if (value.result.status != QueryStatus::Ok) {
    value.data.clear();
  } else {
    value.data.resize(value.result.size);
  }
  return value;
}

// The text up to its first NUL; an odd trailing byte is the low half of a last code unit.
std::u16string DecodeRegistryString(const std::vector<std::byte>& data) {
  std::u16string text;
  for (std::size_t i = 0; i < data.size(); i += 2) {
    auto low = std::to_integer<char16_t>(data[i]);
    auto high = i + 1 < data.size() ? std::to_integer<char16_t>(data[i + 1]) : char16_t{0};
    auto unit = static_cast<char16_t>(low | high << 8);
    if (unit == u'\0') {
      break;
    }
    text.push_back(unit);
  }
  return text;
}

bool StringValuePresent(StoreKey& key, std::u16string_view name) {
  WholeValue value = QueryWhole(key, name);
  if (value.result.status != QueryStatus::Ok ||
      (value.result.type != kString && value.result.type != kExpandString)) {
    return false;
  }
  const auto& data = value.data;
  return data.empty() || (data.size() % 2 == 0 && data[data.size() - 1] == std::byte{0} &&
                          data[data.size() - 2] == std::byte{0});
}

bool DwordValuePresent(StoreKey& key, std::u16string_view name) {
  DwordBytes bytes{};
  QueryResult result = key.Query(name, bytes);
  return result.status == QueryStatus::Ok && result.type == kDword;
}

bool SetDword(StoreKey& key, std::u16string_view name, std::uint32_t value) {
  DwordBytes bytes = EncodeDword(value);
  return key.Set(name, kDword, bytes);
}

// Queries straight into a 32-bit field: a shorter value replaces only its low-order bytes,
// a missing or larger one leaves the field as it was.
void QueryIntoField(StoreKey* key, std::u16string_view name, std::int32_t& field) {
  if (key == nullptr) {
    return;
  }
  DwordBytes bytes = EncodeDword(static_cast<std::uint32_t>(field));
  key->Query(name, bytes);
  field = static_cast<std::int32_t>(DecodeDword(bytes));
}

struct AlarmComponent {
  std::u16string_view name;
  std::uint32_t fallback;
  std::uint32_t limit;
};

// The low 16 bits of the stored value when they make a valid component, else its default.
int ReadAlarmComponent(StoreKey* key, const AlarmComponent& component) {
  auto value = static_cast<std::int32_t>(component.fallback);
  QueryIntoField(key, component.name, value);
  std::uint32_t low_bits = static_cast<std::uint32_t>(value) & 0xFFFF;
  return static_cast<int>(low_bits <= component.limit ? low_bits : component.fallback);
}

std::uint32_t SavedComponent(std::int32_t field) {
  return field < 0 ? layout::kUnconvertibleComponent : static_cast<std::uint32_t>(field);
}

bool InCalendarRange(const LocalDateTime& local) {
  return local.month >= 1 && local.month <= 12 && local.day >= 1 && local.day <= 31;
}

bool SameTimeOfDay(const LocalTimeFields& a, const LocalTimeFields& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

StoreOutcome StoreFailed(const SettingsStore& store) {
  const std::string reason = store.FailureReason();
  return {false, reason.empty() ? std::string("the settings store refused the change") : reason,
          store.FailedBusy()};
}

// Recorded after the defaults' own transaction: a store holds one writer at a time.
void RecordSettingsDamage(SettingsStore& store, const std::string& kept_as) {
  std::unique_ptr<StoreKey> state = store.Create(layout::kStateKeyPath);
  if (!state) {
    return;  // the new file's own failure; the damage is still on standard error
  }
  std::vector<std::byte> data = EncodeRegistryString(FromUtf8(kept_as));
  state->Set(layout::kDamagedSettingsKeptAs, kString, data);
  state->Commit();
}

}  // namespace

SettingsFields SettingsFields::All() {
  SettingsFields all{true, true, {}, true, true, true};
  all.days.fill(true);
  return all;
}

SettingsFields SettingsFields::Changed(const AlarmSettings& before, const AlarmSettings& after,
                                       const LocalCalendar& calendar) {
  SettingsFields changed;
  changed.alarm_on = before.alarm_on != after.alarm_on;
  changed.alarm_time =
      !SameTimeOfDay(calendar.FieldsOf(before.alarm_time), calendar.FieldsOf(after.alarm_time));
  for (std::size_t day = 0; day < changed.days.size(); ++day) {
    changed.days[day] = before.days[day] != after.days[day];
  }
  changed.talk = before.talk != after.talk;
  changed.suptalk = before.suptalk != after.suptalk;
  changed.sound_file = before.sound_file != after.sound_file;
  return changed;
}

bool SettingsFields::Any() const {
  return *this != SettingsFields{};
}

SettingsFields& SettingsFields::operator|=(const SettingsFields& other) {
  alarm_on |= other.alarm_on;
  alarm_time |= other.alarm_time;
  for (std::size_t day = 0; day < days.size(); ++day) {
    days[day] = days[day] || other.days[day];
  }
  talk |= other.talk;
  suptalk |= other.suptalk;
  sound_file |= other.sound_file;
  return *this;
}

// Today at the alarm's time of day. On the day a clock change skips that time, the conversion
// would move it (02:30 becoming 03:30, and saved so); a neighbouring day keeps it exact, and
// the date carries no meaning.
std::optional<TimePoint> AlarmTimePoint(const LocalCalendar& calendar, LocalDateTime alarm) {
  if (alarm.year < 1900 || !InCalendarRange(alarm)) {
    return std::nullopt;
  }
  std::optional<TimePoint> today = calendar.ToTimePoint(alarm);
  const int day = alarm.day;
  for (int offset : {0, -1, 1}) {
    alarm.day = day + offset;
    std::optional<TimePoint> candidate = offset == 0 ? today : calendar.ToTimePoint(alarm);
    if (candidate) {
      LocalTimeFields fields = calendar.FieldsOf(*candidate);
      if (fields.hour == alarm.hour && fields.minute == alarm.minute &&
          fields.second == alarm.second) {
        return candidate;
      }
    }
  }
  return today;
}

StoreOutcome EnsureStoredDefaults(SettingsStore& store) {
  if (store.Open(layout::kKeyPath, StoreMode::Read)) {
    return {};  // an existing key is never changed here
  }
  std::unique_ptr<StoreKey> key = store.Create(layout::kKeyPath);
  if (!key) {
    return StoreFailed(store);
  }
  const std::string damaged_kept_as = store.DamagedStoreKeptAs();
  bool written = true;
  if (!StringValuePresent(*key, layout::kSoundFile)) {
    std::vector<std::byte> data = EncodeRegistryString(layout::kDefaultSoundFile);
    written = key->Set(layout::kSoundFile, kString, data);
  }
  const std::array<std::pair<std::u16string_view, std::uint32_t>, 13> dwords = {{
      {layout::kDayNames[0], 0},
      {layout::kDayNames[1], 0},
      {layout::kDayNames[2], 0},
      {layout::kDayNames[3], 0},
      {layout::kDayNames[4], 0},
      {layout::kDayNames[5], 0},
      {layout::kDayNames[6], 0},
      {layout::kTalk, 0},
      {layout::kAlarmOn, 0},
      {layout::kSupTalk, 0},
      {layout::kAlarmHour, layout::kDefaultAlarmHour},
      {layout::kAlarmMin, layout::kDefaultAlarmMinute},
      {layout::kAlarmSec, layout::kDefaultAlarmSecond},
  }};
  for (const auto& [name, fallback] : dwords) {
    if (!DwordValuePresent(*key, name)) {
      written = SetDword(*key, name, fallback) && written;
    }
  }
  const bool committed = key->Commit();
  key.reset();
  if (!committed || !written) {
    return StoreFailed(store);
  }
  if (!damaged_kept_as.empty()) {
    RecordSettingsDamage(store, damaged_kept_as);
  }
  return {};
}

StoreOutcome StoreOutcome::OfKeyNotOpened(const SettingsStore& store) {
  StoreOutcome outcome;
  outcome.found = false;
  outcome.reason = store.FailureReason();
  outcome.ok = outcome.reason.empty();
  outcome.busy = !outcome.ok && store.FailedBusy();
  return outcome;
}

StoreOutcome LoadSettings(SettingsStore& store, const LocalCalendar& calendar,
                          AlarmSettings& settings) {
  std::unique_ptr<StoreKey> key = store.Open(layout::kKeyPath, StoreMode::Read);
  const StoreOutcome outcome = key ? StoreOutcome{} : StoreOutcome::OfKeyNotOpened(store);

  settings.sound_file =
      key ? DecodeRegistryString(QueryWhole(*key, layout::kSoundFile).data) : std::u16string{};

  LocalDateTime alarm = calendar.Now();
  alarm.minute =
      ReadAlarmComponent(key.get(), {layout::kAlarmMin, layout::kDefaultAlarmMinute, 59});
  alarm.hour = ReadAlarmComponent(key.get(), {layout::kAlarmHour, layout::kDefaultAlarmHour, 23});
  alarm.second =
      ReadAlarmComponent(key.get(), {layout::kAlarmSec, layout::kDefaultAlarmSecond, 59});
  settings.alarm_time = AlarmTimePoint(calendar, alarm).value_or(0);

  for (std::size_t day = 0; day < settings.days.size(); ++day) {
    QueryIntoField(key.get(), layout::kDayNames[day], settings.days[day]);
  }
  QueryIntoField(key.get(), layout::kAlarmOn, settings.alarm_on);
  QueryIntoField(key.get(), layout::kTalk, settings.talk);
  QueryIntoField(key.get(), layout::kSupTalk, settings.suptalk);
  key.reset();
  return outcome;
}

StoreOutcome SaveSettings(SettingsStore& store, const LocalCalendar& calendar,
                          const AlarmSettings& settings, const SettingsFields& fields) {
  if (!fields.Any()) {
    return {};
  }
  std::unique_ptr<StoreKey> key = store.Open(layout::kKeyPath, StoreMode::Write);
  if (!key) {
    // The key is never created here, and one that is missing loses the save: no success.
    return StoreFailed(store);
  }
  bool written = true;
  auto set_dword = [&](bool chosen, std::u16string_view name, std::uint32_t value) {
    if (chosen) {
      written = SetDword(*key, name, value) && written;
    }
  };
  for (std::size_t day = 0; day < settings.days.size(); ++day) {
    set_dword(fields.days[day], layout::kDayNames[day],
              static_cast<std::uint32_t>(settings.days[day]));
  }
  set_dword(fields.talk, layout::kTalk, static_cast<std::uint32_t>(settings.talk));
  set_dword(fields.alarm_on, layout::kAlarmOn, static_cast<std::uint32_t>(settings.alarm_on));
  set_dword(fields.suptalk, layout::kSupTalk, static_cast<std::uint32_t>(settings.suptalk));

  const LocalTimeFields alarm = calendar.FieldsOf(settings.alarm_time);
  set_dword(fields.alarm_time, layout::kAlarmHour, SavedComponent(alarm.hour));
  set_dword(fields.alarm_time, layout::kAlarmMin, SavedComponent(alarm.minute));
  set_dword(fields.alarm_time, layout::kAlarmSec, SavedComponent(alarm.second));

  if (fields.sound_file) {
    std::vector<std::byte> path = EncodeRegistryString(settings.sound_file);
    written = key->Set(layout::kSoundFile, kString, path) && written;
  }
  // A failed write loses only its value, as in the registry.
  const bool committed = key->Commit();
  if (!committed || !written) {
    return StoreFailed(store);
  }
  return {};
}

StoreOutcome CanSaveSettings(SettingsStore& store) {
  std::unique_ptr<StoreKey> key = store.Open(layout::kKeyPath, StoreMode::Write);
  if (!key || !key->Commit()) {
    return StoreFailed(store);
  }
  return {};
}

std::u16string UnseenSettingsDamage(SettingsStore& store) {
  std::unique_ptr<StoreKey> state = store.Open(layout::kStateKeyPath, StoreMode::Read);
  if (!state) {
    return {};
  }
  const WholeValue value = QueryWhole(*state, layout::kDamagedSettingsKeptAs);
  if (value.result.status != QueryStatus::Ok || value.result.type != kString) {
    return {};
  }
  return DecodeRegistryString(value.data);
}

bool MarkSettingsDamageSeen(SettingsStore& store) {
  std::unique_ptr<StoreKey> state = store.Open(layout::kStateKeyPath, StoreMode::Write);
  if (!state) {
    return false;
  }
  const std::vector<std::byte> nothing = EncodeRegistryString(u"");
  return state->Set(layout::kDamagedSettingsKeptAs, kString, nothing) && state->Commit();
}

}  // namespace tockwell
