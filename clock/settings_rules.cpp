#include "clock/settings_rules.h"

#include "core/alarm_settings.h"
#include "core/text.h"

namespace tockwell {

std::int32_t CheckStateOf(std::int32_t& flag) {
  if (flag < kLowestCheckState || flag > kHighestCheckState) {
    flag = 0;
  }
  return flag;
}

std::optional<TimePoint> WithTimeOfDay(TimePoint time_point, int hour, int minute, int second,
                                       const LocalCalendar& calendar) {
  std::optional<LocalDateTime> local = calendar.DateTimeOf(time_point);
  if (!local) {
    return std::nullopt;
  }
  local->hour = hour;
  local->minute = minute;
  local->second = second;
  return AlarmTimePoint(calendar, *local);
}

bool SoundFileMissing(std::int32_t alarm_on, std::u16string sound_file) {
  if (alarm_on == 0) {
    return false;
  }
  TrimWhiteSpace(sound_file);
  return sound_file.empty();
}

}  // namespace tockwell
