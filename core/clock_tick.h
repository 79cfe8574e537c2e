#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/alarm_settings.h"
#include "core/local_time.h"
#include "core/translation.h"

namespace tockwell {

inline constexpr std::uint32_t kSoundErrorPauseMs = 1000;
// In English, as the tick hands it over; the clock translates it where it shows it.
inline constexpr std::u16string_view kSoundErrorMessage =
    TrNoop(u"Unrecognized sound file format. \nPlease choose another sound file.");

// Everything the tick does to the outside world goes through here, synchronously.
class ClockTickSink {
 public:
  virtual void ShowTime(const std::u16string& text) = 0;
  // Queues the text for speaking and returns at once; throws TockwellError on failure.
  virtual void SpeakHour(const std::u16string& text) = 0;
  // The tick's call: the English text with the hour it says, for a sink that says the hour in
  // the user's language. The text as it stands by default.
  virtual void SpeakWholeHour(std::int32_t hour, const std::u16string& text) {
    static_cast<void>(hour);
    SpeakHour(text);
  }
  // True when the file plays in a loop right after the start.
  virtual bool StartAlarmSound(const std::u16string& sound_file) = 0;
  virtual void Pause(std::uint32_t milliseconds) = 0;
  // Returns when the user has closed the message; further ticks may run meanwhile.
  virtual void ShowSoundError(const std::u16string& message) = 0;

 protected:
  ~ClockTickSink() = default;
};

// The tick's memory between runs; owned by the main window, never stored.
struct ClockTickFlags {
  std::int32_t ringing = 0;
  std::int32_t hour_announced = 0;
};

// "HH:MM:SS"; a field below 10 gets a leading zero, so -1 shows as "0-1".
std::u16string FormatTimeText(const LocalTimeFields& now);

// One run of the clock. Returns false only when the alarm sound failed to start.
bool RunClockTick(const LocalTimeFields& now, const LocalTimeFields& alarm,
                  const AlarmSettings& settings, ClockTickFlags& flags, ClockTickSink& sink);

}  // namespace tockwell
