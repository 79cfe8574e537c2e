#include "alarm_clock.h"

#include <chrono>
#include <thread>
#include <utility>

#include "text.h"
#include "tockwell_error.h"

namespace tockwell {
namespace {

TimePoint WholeSeconds(std::chrono::system_clock::time_point instant) {
  return std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count();
}

}  // namespace

void SleepFor(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

AlarmClock::AlarmClock(ClockServices services, ClockView& view)
    : services_(std::move(services)), view_(view), voice_(services_.open_voice()) {}

AlarmClock::~AlarmClock() {
  try {
    Close();
  } catch (...) {
    // Close reports its own failures; nothing may leave a destructor.
  }
}

void AlarmClock::Initialise() {
  LoadSettings(services_.store, services_.calendar, settings_);
  sound_ = services_.open_sound();
  running_ = true;
}

bool AlarmClock::Tick() {
  if (!running_) {
    return true;
  }
  const TimePoint instant = WholeSeconds(services_.wall_clock());
  const LocalCalendar& calendar = services_.calendar;
  try {
    return RunClockTick(calendar.FieldsOf(instant), calendar.FieldsOf(settings_.alarm_time),
                        settings_, flags_, *this);
  } catch (const TockwellError& error) {
    // A voice that fails ends its run, like any error that leaves a handler; the clock goes on.
    view_.ShowError(FromUtf8(error.what()));
    return true;
  }
}

std::chrono::milliseconds AlarmClock::NextTickDelay() const {
  // A timer never fires early on either platform, but the wall clock it is measured against
  // may be read a little early; the margin keeps the tick inside the new second.
  constexpr std::chrono::milliseconds kMargin{5};
  const auto now = services_.wall_clock().time_since_epoch();
  const auto into_second = now - std::chrono::floor<std::chrono::seconds>(now);
  return std::chrono::ceil<std::chrono::milliseconds>(std::chrono::seconds(1) - into_second) +
         kMargin;
}

void AlarmClock::AcceptSettings(const AlarmSettings& edited) {
  settings_ = edited;
}

void AlarmClock::StopSound() {
  if (sound_) {
    sound_->Stop();
  }
  const bool was_ringing = flags_.ringing != 0;
  flags_.ringing = 0;
  if (was_ringing) {
    view_.AlarmStopped();
  }
}

void AlarmClock::Close() {
  if (!running_) {
    return;
  }
  running_ = false;
  try {
    SaveSettings(services_.store, services_.calendar, settings_);
  } catch (const TockwellError& error) {
    view_.ShowError(FromUtf8(error.what()));
  }
  const bool was_ringing = flags_.ringing != 0;
  sound_.reset();
  if (was_ringing) {
    view_.AlarmStopped();
  }
}

void AlarmClock::ShowTime(const std::u16string& text) {
  view_.ShowTime(text);
}

void AlarmClock::SpeakHour(const std::u16string& text) {
  voice_->Speak(text);
}

bool AlarmClock::StartAlarmSound(const std::u16string& sound_file) {
  if (!sound_ || !sound_->Start(sound_file)) {
    return false;
  }
  view_.AlarmStarted();
  return true;
}

void AlarmClock::Pause(std::uint32_t milliseconds) {
  services_.pause(milliseconds);
}

void AlarmClock::ShowSoundError(const std::u16string& message) {
  view_.ShowError(message);
}

}  // namespace tockwell
