#include "clock/alarm_clock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

#include "clock/alarm_schedule.h"
#include "clock/ring_texts.h"
#include "core/text.h"
#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"

namespace tockwell {
namespace {

TimePoint WholeSeconds(std::chrono::system_clock::time_point instant) {
  return std::chrono::floor<std::chrono::seconds>(instant.time_since_epoch()).count();
}

bool SameTimeOfDay(const LocalTimeFields& a, const LocalTimeFields& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

// The settings as the tick reads them at a second the schedule rings: the schedule has chosen
// the day already, by its date, which a ring moved past midnight by a change does not share.
AlarmSettings RingingOnItsDay(AlarmSettings settings) {
  settings.days.fill(1);
  return settings;
}

// The alarm step of a tick alone, for a second that was not seen: nothing is left to show or say,
// and the ring is due at that second.
class AlarmStepSink final : public ClockTickSink {
 public:
  AlarmStepSink(ClockTickSink& clock, AlarmRing& ring, TimePoint due, TimePoint run)
      : clock_(clock), ring_(ring), due_(due), run_(run) {}
  void ShowTime(const std::u16string&) override {}
  void SpeakHour(const std::u16string&) override {}
  bool StartAlarmSound(const std::u16string& sound_file) override {
    return ring_.Start(sound_file, due_, run_);
  }
  void Pause(std::uint32_t milliseconds) override { clock_.Pause(milliseconds); }
  void ShowSoundError(const std::u16string& message) override { clock_.ShowSoundError(message); }

 private:
  ClockTickSink& clock_;
  AlarmRing& ring_;
  TimePoint due_;
  TimePoint run_;
};

std::u16string NoWeekdayMessage() {
  return Tr(
      u"The alarm is on, but no weekday is ticked: it will not ring until you tick a day in "
      "Settings.");
}

// On, yet no weekday lets it ring (a day counts only when its flag is exactly 1).
bool AlarmCanNeverRing(const AlarmSettings& settings) {
  return settings.alarm_on == 1 && std::none_of(settings.days.begin(), settings.days.end(),
                                                [](auto day) { return day == 1; });
}

std::u16string CannotWakeMessage(const std::u16string& reason) {
  return FormatText(Tr(u"This computer will not be woken for the alarm: keep it awake until it "
                       "rings.\n\nThe system's answer: %s."),
                    {reason});
}

std::u16string AlarmNotHeldMessage() {
  return Tr(
      u"The alarm will not ring while Tockwell is closed: this system cannot start "
      "Tockwell for it. Start Tockwell again before the alarm is due.");
}

std::u16string MissedAlarmMessage(const LocalTimeFields& alarm) {
  // TRANSLATORS: %s is the alarm's time of day, as HH:MM:SS.
  return FormatText(Tr(u"The alarm of %s was missed: the clock could not ring it at its time."),
                    {FormatTimeText(alarm)});
}

}  // namespace

void SleepFor(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

AlarmClock::AlarmClock(ClockServices services, ClockView& view)
    : services_(std::move(services)),
      view_(view),
      voice_(services_.open_voice()),
      wake_(services_.open_wake_timer ? services_.open_wake_timer() : nullptr,
            services_.open_awake_hold ? services_.open_awake_hold() : nullptr, kWakeLead),
      loudness_(services_.open_output_loudness ? services_.open_output_loudness() : nullptr),
      keeper_(services_.store, services_.calendar, services_.pause),
      menu_(*this, services_.open_login_start ? services_.open_login_start() : nullptr),
      ring_(*this) {}

AlarmClock::~AlarmClock() {
  try {
    Close();
  } catch (...) {
    // Close reports its own failures; nothing may leave a destructor.
  }
}

void AlarmClock::Initialise() {
  const std::optional<std::u16string> busy = keeper_.Load(settings_, options_);
  RememberAlarmTimeOfDay();
  ring_.SetVolumeCurve(options_.fade_seconds, options_.volume_percent / 100.0);
  ring_.Open(services_.open_sound());
  running_ = true;
  // The menu as the front end draws it from now on: nothing to tell of it yet.
  menu_.FollowChanges();
  TakeUpTheStart();
  if (!keeper_.unseen_damage().empty() && services_.started_for &&
      services_.started_for->ring == SystemStart::Ring::kAlarm) {
    lost_settings_ring_ = services_.started_for->ring_at;
  }
  FollowMenuAndNextRing();
  if (busy) {
    ShowErrorBox(*busy);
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
  const AlarmSchedule schedule = Schedule();
  // The schedule names the alarm's seconds; the tick rings at one as it would at its fields. A
  // second that rang rings again only within its own second, never when the clock comes back.
  const bool due =
      schedule.NextAfter(instant - 1) == instant && (!HasRung(instant) || last_seen == instant);
  if (due) {
    RememberRung(instant);
  }
  const LocalTimeFields now = calendar.FieldsOf(instant);
  bool result = true;
  try {
    result = due ? RunClockTick(now, now, RingingOnItsDay(settings_), flags_, *this)
                 : RunClockTick(now, LocalTimeFields{}, settings_, flags_, *this);
  } catch (const TockwellError& error) {
    // A voice that fails ends its run, like any error that leaves a handler; the clock goes on.
    ShowErrorOnce(FromUtf8(error.what()));
  }
  if (result && last_seen) {
    result = CatchUpUnseenSeconds(*last_seen, instant, schedule);
  }
  if (result) {
    result = RingSnoozeWhenDue(instant);
  }
  if (result) {
    result = RingTheStartOfLostSettings(instant);
  }
  if (result) {
    result = ring_.Follow();
  }
  EndUnansweredRing(instant);
  ring_.FollowVolume(instant);
  ForgetPassedSkip(instant);
  ShowVoiceFailure();
  FollowWakeRequests(instant, schedule);
  FollowMenuAndNextRing(schedule);
  if (!start_told_ && !box_open_) {
    start_told_ = true;
    TellWhatTheStartFound();
  }
  return result;
}

void AlarmClock::TellWhatTheStartFound() {
  if (!keeper_.unseen_damage().empty()) {
    ShowErrorBox(keeper_.DamageNotice());
    // A box that the session's end closed was not read: the next clock tells it again.
    if (session_ending_ || !running_) {
      return;
    }
    keeper_.MarkDamageSeen();
  }
  if (session_ending_ || !running_) {
    return;
  }
  if (const std::optional<std::u16string> unkept = keeper_.TakeUnkeptNotice()) {
    ShowErrorBox(*unkept);
  }
  if (AlarmCanNeverRing(settings_) && !session_ending_ && running_) {
    InBox([this] { view_.ShowWarning(NoWeekdayMessage()); });
  }
}

bool AlarmClock::RingTheStartOfLostSettings(TimePoint instant) {
  if (!lost_settings_ring_ || instant < *lost_settings_ring_) {
    return true;
  }
  const TimePoint due = *std::exchange(lost_settings_ring_, std::nullopt);
  if (instant - due > kLateAlarmLimit.count()) {
    ShowMissedAlarm(services_.calendar.FieldsOf(due));
    return true;
  }
  // The defaults' sound file, or the built-in tone in its place.
  AlarmSettings lost = settings_;
  lost.alarm_on = 1;
  lost.days.fill(1);
  return RingAsAt(due, lost);
}

void AlarmClock::FollowWakeRequests(TimePoint instant, const AlarmSchedule& schedule) {
  if (keeper_.unseen_damage().empty()) {
    wake_.Follow(NextSystemStart(schedule), instant);
  }
  if (std::optional<std::u16string> refusal = wake_.Tick(instant)) {
    InBox([&] { view_.ShowCannotWake(CannotWakeMessage(*refusal)); });
  }
}

void AlarmClock::TakeUpTheStart() {
  // A loaded log-in can take seconds from the process's start to the window's first tick. A start
  // that the wall clock puts in the future, or longer ago than any start takes, is a clock
  // stepped since.
  const TimePoint now = WholeSeconds(services_.wall_clock());
  if (services_.process_started && *services_.process_started <= now &&
      now - *services_.process_started <= kLateAlarmLimit.count()) {
    last_seen_second_ = *services_.process_started - 1;
  }
  if (!services_.started_for) {
    return;
  }
  const SystemStart& start = *services_.started_for;
  if (start.ring == SystemStart::Ring::kSnooze) {
    ring_.ResumeSnooze(start.ring_at, settings_.sound_file);
    return;
  }
  // Started late (the computer woke late, or the start was made up after it was off): the first
  // tick rings the alarm late or reports it missed. The schedule, not the request, says which
  // ring that is: one it no longer gives (the zone or the settings changed since) rings nothing.
  const TimePoint asked_for = start.ring_at - kWakeLead.count();
  if (asked_for < last_seen_second_.value_or(now)) {
    last_seen_second_ = asked_for;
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
bool AlarmClock::CatchUpUnseenSeconds(TimePoint last_seen, TimePoint instant,
                                      const AlarmSchedule& schedule) {
  if (instant <= last_seen + 1 || Ringing(ring_.phase())) {
    return true;
  }
  const std::optional<TimePoint> missed = schedule.LatestWithin(last_seen + 1, instant - 1);
  if (!missed || HasRung(*missed)) {
    return true;
  }
  RememberRung(*missed);
  const LocalTimeFields alarm = services_.calendar.FieldsOf(*missed);
  if (instant - *missed > kLateAlarmLimit.count()) {
    ShowMissedAlarm(alarm);
    return true;
  }
  return RingAsAt(*missed, RingingOnItsDay(settings_));
}

AlarmSchedule AlarmClock::Schedule() const {
  return AlarmSchedule(
      services_.calendar, settings_, alarm_time_of_day_,
      options_.skipped_ring != 0 ? std::optional<TimePoint>(options_.skipped_ring) : std::nullopt);
}

bool AlarmClock::HasRung(TimePoint instant) const {
  return std::find(rung_.begin(), rung_.end(), instant) != rung_.end();
}

void AlarmClock::RememberRung(TimePoint instant) {
  if (HasRung(instant)) {
    return;
  }
  if (rung_.size() == kRungKept) {
    rung_.erase(rung_.begin());
  }
  rung_.push_back(instant);
}

bool AlarmClock::RingAsAt(TimePoint due, const AlarmSettings& settings) {
  // The tick's own alarm step, run as at the due second; the hour is never spoken late.
  const LocalTimeFields at = services_.calendar.FieldsOf(due);
  ClockTickFlags late{.ringing = flags_.ringing, .hour_announced = 1};
  AlarmStepSink alarm_step(*this, ring_, due, *last_seen_second_);
  // The ring sets the tick's own flag when it starts.
  return RunClockTick(at, at, settings, late, alarm_step);
}

// The snoozed instant counts from the first tick at or after it: a snooze is always set ahead,
// so every such tick comes after it, seen or not.
bool AlarmClock::RingSnoozeWhenDue(TimePoint instant) {
  const std::optional<TimePoint> due = ring_.snoozed_until();
  if (!due || instant < *due) {
    return true;
  }
  // Rung once, whatever comes of it.
  ring_.EndSnooze();
  if (instant - *due > kLateAlarmLimit.count()) {
    ShowMissedAlarm(services_.calendar.FieldsOf(*due));
    return true;
  }
  AlarmSettings snoozed = settings_;
  snoozed.alarm_on = 1;
  snoozed.days.fill(1);
  snoozed.sound_file = ring_.file();
  return RingAsAt(*due, snoozed);
}

void AlarmClock::FollowSnoozeTimeOfDay() {
  const std::optional<TimePoint> snoozed_until = ring_.snoozed_until();
  if (!snoozed_until) {
    return;
  }
  const LocalTimeFields until = services_.calendar.FieldsOf(*snoozed_until);
  if (until != snooze_shown_) {
    snooze_shown_ = until;
    view_.SnoozeChanged(until);
  }
}

// The one place where a ring's change reaches the tick's flags, the system's requests and the
// view.
void AlarmClock::RingChanged(const RingChange& change) {
  flags_.ringing = Ringing(change.now) ? 1 : 0;
  wake_.Ringing(Ringing(change.now));
  if (!Ringing(change.was) && Ringing(change.now)) {
    RaiseLoudness();
  } else if (Ringing(change.was) && !Ringing(change.now)) {
    RestoreLoudness();
  }
  if (change.was == RingPhase::kSnoozed) {
    view_.SnoozeChanged(std::nullopt);
  }
  if (Heard(change.was) && !Heard(change.now)) {
    view_.AlarmStopped();
  } else if (!Heard(change.was) && Heard(change.now)) {
    view_.AlarmStarted();
  }
  if (change.now == RingPhase::kSnoozed) {
    snooze_shown_ = services_.calendar.FieldsOf(*ring_.snoozed_until());
    view_.SnoozeChanged(snooze_shown_);
  }
  FollowMenuAndNextRing();
  if (change.message.empty()) {
    return;
  }
  // The pause keeps a failing start from being tried again within the alarm second. A failure
  // learned after that second needs none, and the display would stand still for nothing.
  if (change.StartFailed() && last_seen_second_ == ring_.started_in()) {
    Pause(kSoundErrorPauseMs);
  }
  ShowErrorBox(Tr(change.message));
}

void AlarmClock::ShowVoiceFailure() {
  if (box_open_ || !voice_) {
    return;
  }
  if (const std::optional<std::u16string> failure = voice_->TakeFailure()) {
    ShowErrorOnce(*failure);
  }
}

void AlarmClock::ShowErrorOnce(const std::u16string& message) {
  if (!box_open_) {
    ShowErrorBox(message);
  }
}

void AlarmClock::ShowErrorBox(const std::u16string& message) {
  InBox([&] { view_.ShowError(message); });
}

void AlarmClock::ShowMissedAlarm(const LocalTimeFields& alarm) {
  InBox([&] { view_.ShowMissedAlarm(MissedAlarmMessage(alarm)); });
}

void AlarmClock::ShowAbout() {
  InBox([this] { view_.ShowAbout(); });
}

void AlarmClock::ShowAlarmOptions() {
  InBox([this] { view_.ShowAlarmOptions(); });
}

std::optional<WindowMenu::SkippableRing> AlarmClock::RingToSkip() const {
  if (options_.skipped_ring != 0) {
    return WindowMenu::SkippableRing{.at = services_.calendar.FieldsOf(options_.skipped_ring),
                                     .skipped = true};
  }
  if (const std::optional<TimePoint> next = NextAlarmRing(Schedule())) {
    return WindowMenu::SkippableRing{.at = services_.calendar.FieldsOf(*next), .skipped = false};
  }
  return std::nullopt;
}

void AlarmClock::SkipNextAlarm(bool skip) {
  AlarmOptions edited = options_;
  edited.skipped_ring = 0;
  if (skip) {
    const std::optional<TimePoint> next = NextAlarmRing(Schedule());
    // The stored instant has 32 bits: a ring after 2106 cannot be skipped.
    if (!next || *next <= 0 || *next > std::numeric_limits<std::uint32_t>::max()) {
      return;
    }
    edited.skipped_ring = static_cast<std::uint32_t>(*next);
  }
  ChangeOptions(edited);
}

void AlarmClock::ChangeOptions(const AlarmOptions& changed) {
  keeper_.Changing(options_, changed);
  options_ = changed;
  ring_.SetVolumeCurve(options_.fade_seconds, options_.volume_percent / 100.0);
  // Settings lost to damage unseen leave the user's last request as it stands.
  if (keeper_.unseen_damage().empty()) {
    wake_.Follow(NextSystemStart(), WholeSeconds(services_.wall_clock()));
  }
  FollowMenuAndNextRing();
}

void AlarmClock::ForgetPassedSkip(TimePoint instant) {
  // Within the skipped second itself the skip holds: a later tick of that second must not ring it.
  if (options_.skipped_ring == 0 || instant <= options_.skipped_ring) {
    return;
  }
  RememberRung(options_.skipped_ring);
  AlarmOptions passed = options_;
  passed.skipped_ring = 0;
  ChangeOptions(passed);
}

void AlarmClock::EndUnansweredRing(TimePoint instant) {
  const TimePoint ring_for = static_cast<TimePoint>(options_.ring_minutes) * 60;
  if (ring_for == 0 || !Ringing(ring_.phase()) || instant - ring_.started_in() < ring_for) {
    return;
  }
  const LocalTimeFields due = services_.calendar.FieldsOf(ring_.due());
  ring_.Stop();
  view_.ShowUnanswered(UnansweredRingMessage(due, options_.ring_minutes));
  SwitchOffAfterTheRing();
}

void AlarmClock::SwitchOffAfterTheRing() {
  if (!running_ || options_.ring_once != 1 || settings_.alarm_on != 1) {
    return;
  }
  AlarmSettings off = settings_;
  off.alarm_on = 0;
  AcceptSettings(off);
}

void AlarmClock::FollowMenuAndNextRing() {
  FollowMenuAndNextRing(Schedule());
}

void AlarmClock::FollowMenuAndNextRing(const AlarmSchedule& schedule) {
  // A closing window is told nothing more.
  if (!running_) {
    return;
  }
  if (menu_.FollowChanges()) {
    view_.MenuChanged();
  }
  const std::optional<SystemStart> next = NextSystemStart(schedule);
  const std::u16string description = NextRingDescription(
      {.at = next ? std::optional(services_.calendar.FieldsOf(next->ring_at)) : std::nullopt,
       .snoozed = next && next->ring == SystemStart::Ring::kSnooze,
       .alarm_on = settings_.alarm_on == 1});
  if (description != next_ring_shown_) {
    next_ring_shown_ = description;
    view_.NextRingChanged(description);
  }
}

void AlarmClock::RaiseLoudness() {
  if (loudness_ && options_.heard_when_muted == 1 && !loudness_raised_) {
    loudness_->Raise(options_.volume_percent / 100.0);
    loudness_raised_ = true;
  }
}

void AlarmClock::RestoreLoudness() {
  if (loudness_ && std::exchange(loudness_raised_, false)) {
    loudness_->Restore();
  }
}

void AlarmClock::ShowMessage(const std::u16string& message) {
  ShowErrorBox(message);
}

void AlarmClock::InBox(const std::function<void()>& show) {
  const bool outer_box_open = std::exchange(box_open_, true);
  try {
    show();
  } catch (...) {
    box_open_ = outer_box_open;
    throw;
  }
  box_open_ = outer_box_open;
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
  keeper_.Changing(settings_, edited);
  const bool switched_on = settings_.alarm_on != 1 && edited.alarm_on == 1;
  const bool could_ring = !AlarmCanNeverRing(settings_);
  settings_ = edited;
  RememberAlarmTimeOfDay();
  // The user who has just switched the alarm on learns whether the computer will be woken.
  if (switched_on) {
    wake_.AnnounceNextAnswer();
  }
  wake_.Follow(NextSystemStart(), WholeSeconds(services_.wall_clock()));
  FollowMenuAndNextRing();
  // The values stay as the user chose them; told once, not at each OK that leaves them so.
  if (could_ring && AlarmCanNeverRing(settings_)) {
    InBox([this] { view_.ShowWarning(NoWeekdayMessage()); });
  }
}

void AlarmClock::AcceptOptions(const AlarmOptions& edited) {
  ChangeOptions(WithinRange(edited));
  ForgetPassedSkip(WholeSeconds(services_.wall_clock()));
}

void AlarmClock::StopSound() {
  const bool answered = Ringing(ring_.phase()) || ring_.phase() == RingPhase::kSnoozed;
  ring_.Stop();
  if (answered) {
    SwitchOffAfterTheRing();
  }
}

void AlarmClock::Snooze() {
  if (CanSnooze()) {
    ring_.Snooze(WholeSeconds(services_.wall_clock()) +
                 static_cast<TimePoint>(options_.snooze_minutes) * 60);
  }
}

bool AlarmClock::CanSnooze() const {
  return running_ && Ringing(ring_.phase());
}

std::optional<TimePoint> AlarmClock::NextRing() const {
  const std::optional<SystemStart> next = NextSystemStart();
  return next ? std::optional(next->ring_at) : std::nullopt;
}

std::optional<SystemStart> AlarmClock::NextSystemStart() const {
  return NextSystemStart(Schedule());
}

std::optional<TimePoint> AlarmClock::NextAlarmRing(const AlarmSchedule& schedule) const {
  std::optional<TimePoint> alarm = schedule.NextAfter(WholeSeconds(services_.wall_clock()));
  // Ahead of a clock stepped back, a ring that has already rung.
  while (alarm && HasRung(*alarm)) {
    alarm = schedule.NextAfter(*alarm);
  }
  return alarm;
}

std::optional<SystemStart> AlarmClock::NextSystemStart(const AlarmSchedule& schedule) const {
  const std::optional<TimePoint> alarm = NextAlarmRing(schedule);
  const std::optional<TimePoint> snoozed_until = ring_.snoozed_until();
  if (snoozed_until && (!alarm || *snoozed_until < *alarm)) {
    return SystemStart{SystemStart::Ring::kSnooze, *snoozed_until};
  }
  if (alarm) {
    return SystemStart{SystemStart::Ring::kAlarm, *alarm};
  }
  return std::nullopt;
}

void AlarmClock::Close() {
  if (!running_) {
    return;
  }
  running_ = false;
  try {
    SaveOnClose();
  } catch (const TockwellError& error) {
    ShowCloseFailure(FromUtf8(error.what()));
  }
  // A clock closed before its first tick has not asked yet; a pending snooze is a ring too.
  // Settings lost to damage unseen leave the user's last request as it stands.
  const std::optional<SystemStart> next_ring = NextSystemStart();
  const bool follows = keeper_.unseen_damage().empty();
  if (follows) {
    wake_.Follow(next_ring, WholeSeconds(services_.wall_clock()));
  }
  // A snooze is not a setting: only the system's start request, which stays, carries it to the
  // clock it starts. The alarm outlives the window.
  ring_.Close();
  wake_.Release();
  if (follows && next_ring && !wake_.HeldBeyondTheClock()) {
    view_.ShowAlarmNotHeld(AlarmNotHeldMessage());
  }
}

void AlarmClock::SessionEnds() {
  session_ending_ = true;
}

void AlarmClock::ShowCloseFailure(const std::u16string& message) {
  if (session_ending_) {
    view_.ShowFailureAtSessionEnd(message);
  } else {
    ShowErrorBox(message);
  }
}

void AlarmClock::SaveOnClose() {
  FollowTimeZone(WholeSeconds(services_.wall_clock()));
  if (const std::optional<std::u16string> failure = keeper_.Save(settings_, options_)) {
    ShowCloseFailure(*failure);
  }
}

void AlarmClock::ShowTime(const std::u16string& text) {
  view_.ShowTime(text);
}

void AlarmClock::SpeakHour(const std::u16string& text) {
  voice_->Speak(text);
}

// Worded in the language of the voice that says it: a German text in an English voice would be
// noise. English keeps the tick's own text, the same plural for every hour.
void AlarmClock::SpeakWholeHour(std::int32_t hour, const std::u16string&) {
  voice_->Say([hour](const std::string& language) {
    return FormatText(TrNIn(language, u"%d hours.", u"%d hours.", static_cast<std::uint64_t>(hour)),
                      {hour});
  });
}

bool AlarmClock::StartAlarmSound(const std::u16string& sound_file) {
  return ring_.Start(sound_file, *last_seen_second_, *last_seen_second_);
}

void AlarmClock::Pause(std::uint32_t milliseconds) {
  services_.pause(milliseconds);
}

void AlarmClock::ShowSoundError(const std::u16string& message) {
  ShowErrorBox(Tr(message));
}

}  // namespace tockwell
