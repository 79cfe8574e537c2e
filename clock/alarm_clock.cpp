#include "alarm_clock.h"

#include <chrono>
#include <string_view>
#include <thread>
#include <utility>

#include "alarm_schedule.h"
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

bool SameTimeOfDay(const LocalTimeFields& a, const LocalTimeFields& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// The alarm step of a tick alone: a second that was not seen has nothing left to show or say.
class AlarmStepSink final : public ClockTickSink {
 public:
  explicit AlarmStepSink(ClockTickSink& clock) : clock_(clock) {}
  void ShowTime(const std::u16string&) override {}
  void SpeakHour(const std::u16string&) override {}
  bool StartAlarmSound(const std::u16string& sound_file) override {
    return clock_.StartAlarmSound(sound_file);
  }
  void Pause(std::uint32_t milliseconds) override { clock_.Pause(milliseconds); }
  void ShowSoundError(const std::u16string& message) override { clock_.ShowSoundError(message); }

 private:
  ClockTickSink& clock_;
};

std::u16string LoadFailedMessage(const std::string& reason) {
  return FromUtf8("The settings could not be read: " + reason +
                  ".\nThe clock runs on its defaults and saves only what you change in Settings.");
}

std::u16string SaveFailedMessage(const std::string& reason) {
  return FromUtf8("The settings could not be saved: " + reason + ".");
}

std::u16string CannotWakeMessage(const std::u16string& reason) {
  return u"This computer will not be woken for the alarm: keep it awake until it rings.\n\n"
         u"The system's answer: " +
         reason + u".";
}

std::u16string MissedAlarmMessage(const LocalTimeFields& alarm) {
  return u"The alarm of " + FormatTimeText(alarm) +
         u" was missed: the clock could not ring it at its time.";
}

}  // namespace

void SleepFor(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

AlarmClock::AlarmClock(ClockServices services, ClockView& view)
    : services_(std::move(services)),
      view_(view),
      voice_(services_.open_voice()),
      login_start_(services_.open_login_start ? services_.open_login_start() : nullptr),
      wake_(services_.open_wake_timer ? services_.open_wake_timer() : nullptr,
            services_.open_awake_hold ? services_.open_awake_hold() : nullptr, kWakeLead) {}

AlarmClock::~AlarmClock() {
  try {
    Close();
  } catch (...) {
    // Close reports its own failures; nothing may leave a destructor.
  }
}

void AlarmClock::Initialise() {
  // Another instance saving holds the file for a moment; a start must not take that for a
  // missing file and later save the defaults over the user's settings.
  StoreOutcome loaded;
  for (int attempt = 1; attempt <= kStoreAttempts; ++attempt) {
    const AlarmSettings before = settings_;
    loaded = LoadSettings(services_.store, services_.calendar, settings_);
    if (loaded.ok || attempt == kStoreAttempts) {
      break;
    }
    settings_ = before;
    services_.pause(kStoreRetryPauseMs);
  }
  loaded_ = loaded.ok;
  RememberAlarmTimeOfDay();
  sound_ = services_.open_sound();
  running_ = true;
  if (!loaded_) {
    ShowErrorBox(LoadFailedMessage(loaded.reason));
  }
}

bool AlarmClock::Tick() {
  if (!running_) {
    return true;
  }
  const TimePoint instant = WholeSeconds(services_.wall_clock());
  const LocalCalendar& calendar = services_.calendar;
  FollowTimeZone(instant);
  // Set before the run: ticks that run inside its boxes must not see its second as unseen. A
  // clock stepped back starts counting again from where it now is.
  const std::optional<TimePoint> last_seen = std::exchange(last_seen_second_, instant);
  FollowSnoozeTimeOfDay();
  bool result = true;
  due_ = instant;
  try {
    result = RunClockTick(calendar.FieldsOf(instant), calendar.FieldsOf(settings_.alarm_time),
                          settings_, flags_, *this);
  } catch (const TockwellError& error) {
    // A voice that fails ends its run, like any error that leaves a handler; the clock goes on.
    ShowErrorOnce(FromUtf8(error.what()));
  }
  if (result && last_seen) {
    result = CatchUpUnseenSeconds(*last_seen, instant);
  }
  if (result) {
    result = RingSnoozeWhenDue(instant);
  }
  if (result) {
    result = FollowSound();
  }
  ShowVoiceFailure();
  FollowWakeRequests(instant);
  return result;
}

void AlarmClock::FollowWakeRequests(TimePoint instant) {
  wake_.Follow(NextRing());
  if (std::optional<std::u16string> refusal = wake_.Tick(instant)) {
    view_.ShowCannotWake(CannotWakeMessage(*refusal));
  }
}

void AlarmClock::FollowTimeZone(TimePoint instant) {
  FollowTimeZoneChanges();
  const LocalCalendar& calendar = services_.calendar;
  if (alarm_time_of_day_.hour < 0 ||
      SameTimeOfDay(calendar.FieldsOf(settings_.alarm_time), alarm_time_of_day_)) {
    return;
  }
  // The zone changed under the alarm's instant: the alarm keeps its time of day.
  std::optional<LocalDateTime> today = calendar.DateTimeOf(instant);
  if (!today) {
    return;
  }
  today->hour = alarm_time_of_day_.hour;
  today->minute = alarm_time_of_day_.minute;
  today->second = alarm_time_of_day_.second;
  if (std::optional<TimePoint> moved = AlarmTimePoint(calendar, *today)) {
    settings_.alarm_time = *moved;
  }
}

void AlarmClock::RememberAlarmTimeOfDay() {
  alarm_time_of_day_ = services_.calendar.FieldsOf(settings_.alarm_time);
}

// Seconds between the last tick and this one were not seen: a busy machine, a stopped process,
// a suspend, or the clock stepped forward.
bool AlarmClock::CatchUpUnseenSeconds(TimePoint last_seen, TimePoint instant) {
  if (instant <= last_seen + 1 || flags_.ringing != 0) {
    return true;
  }
  const std::optional<TimePoint> missed =
      AlarmSchedule(services_.calendar, settings_, alarm_time_of_day_)
          .LatestWithin(last_seen + 1, instant - 1);
  if (!missed) {
    return true;
  }
  const LocalTimeFields alarm = services_.calendar.FieldsOf(*missed);
  if (instant - *missed > kLateAlarmLimit.count()) {
    view_.ShowMissedAlarm(MissedAlarmMessage(alarm));
    return true;
  }
  return RingAsAt(*missed, settings_);
}

bool AlarmClock::RingAsAt(TimePoint due, const AlarmSettings& settings) {
  // The tick's own alarm step, run as at the due second; the hour is never spoken late.
  const LocalTimeFields at = services_.calendar.FieldsOf(due);
  ClockTickFlags late{.ringing = flags_.ringing, .hour_announced = 1};
  AlarmStepSink alarm_step(*this);
  due_ = due;
  const bool result = RunClockTick(at, at, settings, late, alarm_step);
  flags_.ringing = late.ringing;
  return result;
}

// The snoozed instant counts from the first tick at or after it: a snooze is always set ahead,
// so every such tick comes after it, seen or not.
bool AlarmClock::RingSnoozeWhenDue(TimePoint instant) {
  if (!snoozed_until_ || instant < *snoozed_until_) {
    return true;
  }
  const TimePoint due = *snoozed_until_;
  // Rung once, whatever comes of it.
  EndSnooze();
  if (flags_.ringing != 0) {
    return true;
  }
  if (instant - due > kLateAlarmLimit.count()) {
    view_.ShowMissedAlarm(MissedAlarmMessage(services_.calendar.FieldsOf(due)));
    return true;
  }
  AlarmSettings snoozed = settings_;
  snoozed.alarm_on = 1;
  snoozed.days.fill(1);
  snoozed.sound_file = ringing_file_;
  return RingAsAt(due, snoozed);
}

void AlarmClock::EndSnooze() {
  if (std::exchange(snoozed_until_, std::nullopt)) {
    view_.SnoozeChanged(std::nullopt);
  }
}

void AlarmClock::FollowSnoozeTimeOfDay() {
  if (!snoozed_until_) {
    return;
  }
  const LocalTimeFields until = services_.calendar.FieldsOf(*snoozed_until_);
  if (until != snooze_shown_) {
    snooze_shown_ = until;
    view_.SnoozeChanged(until);
  }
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
    case SoundStatus::kPlayingTone:
      start_unsettled_ = false;
      loss_shown_ = false;
      flags_.ringing = 1;
      if (!alarm_shown_) {
        alarm_shown_ = true;
        wake_.Ringing(true);
        view_.AlarmStarted();
      }
      // The tone wakes the user; the box, over the ringing alarm, says why the file did not.
      if (status == SoundStatus::kPlayingTone && !std::exchange(file_failure_shown_, true)) {
        ShowSoundError(std::u16string(kSoundErrorMessage));
      }
      return true;
    case SoundStatus::kUnplayableFile:
    case SoundStatus::kNoDevice: {
      const std::u16string message(status == SoundStatus::kNoDevice ? kNoDeviceMessage
                                                                    : kSoundErrorMessage);
      if (std::exchange(start_unsettled_, false)) {
        flags_.ringing = 0;
        if (!alarm_shown_) {
          wake_.Ringing(false);
        }
        file_failure_shown_ = file_failure_shown_ || status == SoundStatus::kUnplayableFile;
        // The pause keeps a failing start from being tried again within the alarm second. A
        // failure learned after that second needs none, and the display would stand still
        // for nothing.
        if (last_seen_second_ == start_second_) {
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
  if (!loaded_) {
    changed_ |= SettingsFields::Changed(settings_, edited, services_.calendar);
  }
  const bool switched_on = settings_.alarm_on != 1 && edited.alarm_on == 1;
  settings_ = edited;
  RememberAlarmTimeOfDay();
  // The user who has just switched the alarm on learns whether the computer will be woken.
  if (switched_on) {
    wake_.AnnounceNextAnswer();
  }
  wake_.Follow(NextRing());
}

void AlarmClock::StopSound() {
  Silence();
  EndSnooze();
}

void AlarmClock::Silence() {
  if (sound_) {
    sound_->Stop();
  }
  flags_.ringing = 0;
  sound_status_ = SoundStatus::kSilent;
  const bool starting = std::exchange(start_unsettled_, false);
  loss_shown_ = false;
  file_failure_shown_ = false;
  if (std::exchange(alarm_shown_, false)) {
    wake_.Ringing(false);
    view_.AlarmStopped();
  } else if (starting) {
    wake_.Ringing(false);
  }
}

void AlarmClock::Snooze() {
  if (!CanSnooze()) {
    return;
  }
  const TimePoint until = WholeSeconds(services_.wall_clock()) + kSnoozeLength.count();
  // Set before the sound stops, so that the view, told of the stop, knows a snooze follows.
  snoozed_until_ = until;
  Silence();
  snooze_shown_ = services_.calendar.FieldsOf(until);
  view_.SnoozeChanged(snooze_shown_);
}

bool AlarmClock::CanSnooze() const {
  return running_ && flags_.ringing != 0;
}

std::optional<TimePoint> AlarmClock::NextRing() const {
  std::optional<TimePoint> next = AlarmSchedule(services_.calendar, settings_, alarm_time_of_day_)
                                      .NextAfter(WholeSeconds(services_.wall_clock()));
  if (snoozed_until_ && (!next || *snoozed_until_ < *next)) {
    next = snoozed_until_;
  }
  return next;
}

bool AlarmClock::StartsAtLogin() const {
  return login_start_ && login_start_->Enabled();
}

void AlarmClock::SetStartAtLogin(bool start) {
  if (!login_start_) {
    ShowErrorBox(u"This system has no list of programs that start at log-in.");
    return;
  }
  try {
    if (start) {
      login_start_->Enable();
    } else {
      login_start_->Disable();
    }
  } catch (const TockwellError& error) {
    ShowErrorBox(FromUtf8(std::string(start ? "The clock could not be set to start at log-in: "
                                            : "The clock could not be kept from starting at "
                                              "log-in: ") +
                          error.what() + "."));
  }
}

void AlarmClock::Close() {
  if (!running_) {
    return;
  }
  running_ = false;
  try {
    SaveOnClose();
  } catch (const TockwellError& error) {
    view_.ShowError(FromUtf8(error.what()));
  }
  sound_.reset();
  if (std::exchange(alarm_shown_, false)) {
    view_.AlarmStopped();
  }
  // Not a setting: the next start knows nothing of it.
  EndSnooze();
  wake_.Withdraw();
}

void AlarmClock::SaveOnClose() {
  FollowTimeZone(WholeSeconds(services_.wall_clock()));
  const SettingsFields fields = loaded_ ? SettingsFields::All() : changed_;
  StoreOutcome saved;
  for (int attempt = 1; attempt <= kStoreAttempts; ++attempt) {
    saved = SaveSettings(services_.store, services_.calendar, settings_, fields);
    if (saved.ok || attempt == kStoreAttempts) {
      break;
    }
    services_.pause(kStoreRetryPauseMs);
  }
  if (!saved.ok) {
    ShowErrorBox(SaveFailedMessage(saved.reason));
  }
}

void AlarmClock::ShowTime(const std::u16string& text) {
  view_.ShowTime(text);
}

void AlarmClock::SpeakHour(const std::u16string& text) {
  voice_->Speak(text);
}

bool AlarmClock::StartAlarmSound(const std::u16string& sound_file) {
  // Whatever rings now, the alarm's own second included, ends the snooze.
  EndSnooze();
  ring_due_ = due_;
  ringing_file_ = sound_file;
  if (!sound_ || !sound_->Start(sound_file)) {
    return false;
  }
  // Whatever the sound says next, even what it said before this start, is this start's outcome.
  sound_status_ = SoundStatus::kStarting;
  start_unsettled_ = true;
  file_failure_shown_ = false;
  start_second_ = *last_seen_second_;
  // Held from the start on: the next ring has already moved on, so the hold for the wake would
  // lapse until the sound first reports that it plays.
  wake_.Ringing(true);
  return true;
}

void AlarmClock::Pause(std::uint32_t milliseconds) {
  services_.pause(milliseconds);
}

void AlarmClock::ShowSoundError(const std::u16string& message) {
  ShowErrorBox(message);
}

}  // namespace tockwell
