#include "tests/fuzz/settings_fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/alarm_settings.h"
#include "core/registry_layout.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/memory_store.h"

namespace tockwell::testing {

namespace {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> input) : input_(input) {}
  std::uint8_t Byte() { return position_ < input_.size() ? input_[position_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      value = value << 8 | Byte();
    }
    return value;
  }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t position_ = 0;
};

void Check(bool promise, const char* what) {
  if (!promise) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
  }
}

constexpr std::u16string_view kNames[] = {
    layout::kSoundFile,   layout::kDayNames[0], layout::kDayNames[1], layout::kDayNames[2],
    layout::kDayNames[3], layout::kDayNames[4], layout::kDayNames[5], layout::kDayNames[6],
    layout::kTalk,        layout::kAlarmOn,     layout::kSupTalk,     layout::kAlarmHour,
    layout::kAlarmMin,    layout::kAlarmSec,
};

}  // namespace

void RunSettingsPassesOn(std::span<const std::uint8_t> input) {
  ByteReader reader(input);
  MemoryStore store;
  std::uint8_t shape = reader.Byte();
  if (shape & 1) {
    store.Create(layout::kKeyPath);
    for (std::u16string_view name : kNames) {
      std::uint8_t presence = reader.Byte();
      if (presence % 4 == 0) {
        continue;
      }
      StoredValue value;
      value.type = presence % 4 == 1 ? reader.Byte() % 12 : reader.Word();
      // Sizes around the old 520-byte limit matter most.
      std::size_t size = reader.Byte() % 8 == 0 ? 500 + reader.Byte() : reader.Byte() % 16;
      for (std::size_t i = 0; i < size; ++i) {
        value.data.push_back(std::byte(reader.Byte()));
      }
      store.Put(layout::kKeyPath, name, std::move(value));
    }
  }
  store.refuse_create = (shape & 2) != 0;

  LocalDateTime today{1800 + reader.Byte() * 2, reader.Byte() % 14, reader.Byte() % 33, 12, 0, 0};
  FixedCalendar calendar(today);
  bool sane_date = today.year >= 1900 && today.month >= 1 && today.month <= 12 && today.day >= 1 &&
                   today.day <= 28;

  EnsureStoredDefaults(store);
  AlarmSettings loaded;
  LoadSettings(store, calendar, loaded);
  LocalTimeFields alarm = calendar.FieldsOf(loaded.alarm_time);
  Check(alarm.hour >= 0 && alarm.hour <= 23 && alarm.minute >= 0 && alarm.minute <= 59 &&
            alarm.second >= 0 && alarm.second <= 59,
        "the alarm time converts to a valid time of day");
  Check(today.year >= 1900 || loaded.alarm_time == 0, "a date before 1900 gives alarm time 0");

  SaveSettings(store, calendar, loaded);
  AlarmSettings reloaded;
  LoadSettings(store, calendar, reloaded);
  if (sane_date && store.HasKey(layout::kKeyPath)) {
    Check(reloaded.sound_file == loaded.sound_file, "the sound file loads as it was saved");
    Check(reloaded.days == loaded.days && reloaded.talk == loaded.talk &&
              reloaded.alarm_on == loaded.alarm_on && reloaded.suptalk == loaded.suptalk,
          "the flags load as they were saved");
    LocalTimeFields again = calendar.FieldsOf(reloaded.alarm_time);
    Check(again.hour == alarm.hour && again.minute == alarm.minute && again.second == alarm.second,
          "the alarm time of day loads as it was saved");
  }
}

}  // namespace tockwell::testing
