#include "alarm_clock.h"

#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

#include "text.h"
#include "tockwell_error.h"

namespace tockwell {
namespace {

// The file plays, but no device takes the sound: a different fault from a file that does not play.
constexpr std::u16string_view kNoDeviceMessage =
    u"No sound device could be opened. \nPlease check the computer's sound output.";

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
  bool result = true;
  tick_second_ = instant;
  try {
    result = RunClockTick(calendar.FieldsOf(instant), calendar.FieldsOf(settings_.alarm_time),
                          settings_, flags_, *this);
  } catch (const TockwellError& error) {
    // A voice that fails ends its run, like any error that leaves a handler; the clock goes on.
    ShowErrorOnce(FromUtf8(error.what()));
  }
  if (result) {
    result = FollowSound();
  }
  ShowVoiceFailure();
  return result;
}

bool AlarmClock::FollowSound() {
  if (!sound_) {
    return true;
  }
  const SoundStatus status = sound_->Status();
  if (status == sound_status_) {
    return true;
  }
  sound_status_ = status;
  switch (status) {
    case SoundStatus::kPlaying:
      start_unsettled_ = false;
      loss_shown_ = false;
      flags_.ringing = 1;
      if (!alarm_shown_) {
        alarm_shown_ = true;
        view_.AlarmStarted();
      }
      return true;
    case SoundStatus::kUnplayableFile:
    case SoundStatus::kNoDevice: {
      const std::u16string message(status == SoundStatus::kNoDevice ? kNoDeviceMessage
                                                                    : kSoundErrorMessage);
      if (std::exchange(start_unsettled_, false)) {
        flags_.ringing = 0;
        // The pause keeps a failing start from being tried again within the alarm second. A
        // failure learned after that second needs none, and the display would stand still
        // for nothing.
        if (tick_second_ == start_second_) {
          Pause(kSoundErrorPauseMs);
        }
        ShowSoundError(message);
        return false;
      }
      if (alarm_shown_ && !std::exchange(loss_shown_, true)) {
        ShowErrorBox(std::u16string(kNoDeviceMessage));
      }
      return true;
    }
    case SoundStatus::kSilent:
    case SoundStatus::kStarting:
      return true;
  }
  return true;
}

void AlarmClock::ShowVoiceFailure() {
  if (error_box_open_ || !voice_) {
    return;
  }
  if (const std::optional<std::u16string> failure = voice_->TakeFailure()) {
    ShowErrorOnce(*failure);
  }
}

void AlarmClock::ShowErrorOnce(const std::u16string& message) {
  if (!error_box_open_) {
    ShowErrorBox(message);
  }
}

void AlarmClock::ShowErrorBox(const std::u16string& message) {
  const bool outer_box_open = std::exchange(error_box_open_, true);
  try {
    view_.ShowError(message);
  } catch (...) {
    error_box_open_ = outer_box_open;
    throw;
  }
  error_box_open_ = outer_box_open;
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
  flags_.ringing = 0;
  sound_status_ = SoundStatus::kSilent;
  start_unsettled_ = false;
  loss_shown_ = false;
  if (std::exchange(alarm_shown_, false)) {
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
  sound_.reset();
  if (std::exchange(alarm_shown_, false)) {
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
  // Whatever the sound says next, even what it said before this start, is this start's outcome.
  sound_status_ = SoundStatus::kStarting;
  start_unsettled_ = true;
  start_second_ = tick_second_;
  return true;
}

void AlarmClock::Pause(std::uint32_t milliseconds) {
  services_.pause(milliseconds);
}

void AlarmClock::ShowSoundError(const std::u16string& message) {
  ShowErrorBox(message);
}

}  // namespace tockwell
