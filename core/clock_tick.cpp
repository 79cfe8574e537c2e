#include "core/clock_tick.h"

#include "core/text.h"

namespace tockwell {

namespace {

constexpr std::int32_t kLastSuppressedHour = 7;

std::u16string FieldText(std::int32_t value) {
  return value < 10 ? u"0" + DecimalText(value) : DecimalText(value);
}

bool SpeechSuppressed(const AlarmSettings& settings, std::int32_t hour) {
  return settings.suptalk != 0 && hour >= 0 && hour <= kLastSuppressedHour;
}

bool DayAllowed(const AlarmSettings& settings, std::int32_t weekday) {
  if (weekday < 0 || weekday > 6) {
    return false;
  }
  // days is Monday first; weekday counts from Sunday.
  return settings.days[(weekday + 6) % 7] == 1;
}

bool IsAlarmSecond(const LocalTimeFields& now, const LocalTimeFields& alarm,
                   const AlarmSettings& settings) {
  return alarm.hour == now.hour && alarm.minute == now.minute && alarm.second == now.second &&
         settings.alarm_on == 1 && DayAllowed(settings, now.weekday);
}

}  // namespace

std::u16string FormatTimeText(const LocalTimeFields& now) {
  return FieldText(now.hour) + u":" + FieldText(now.minute) + u":" + FieldText(now.second);
}

bool RunClockTick(const LocalTimeFields& now, const LocalTimeFields& alarm,
                  const AlarmSettings& settings, ClockTickFlags& flags, ClockTickSink& sink) {
  sink.ShowTime(FormatTimeText(now));

  if (now.minute > 0) {
    flags.hour_announced = 0;
  }

  if (now.minute == 0 && flags.hour_announced == 0 && settings.talk == 1 &&
      !SpeechSuppressed(settings, now.hour)) {
    std::u16string speech = DecimalText(now.hour) + u" hours.";
    // Marked before speaking, so a failing voice is reported at most once an hour.
    flags.hour_announced = 1;
    sink.SpeakWholeHour(now.hour, speech);
  }

  if (flags.ringing == 0 && IsAlarmSecond(now, alarm, settings)) {
    if (sink.StartAlarmSound(settings.sound_file)) {
      flags.ringing = 1;
      return true;
    }
    sink.Pause(kSoundErrorPauseMs);
    sink.ShowSoundError(std::u16string(kSoundErrorMessage));
    return false;
  }
  return true;
}

}  // namespace tockwell
