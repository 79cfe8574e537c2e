#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "alarm_settings.h"
#include "clock_services.h"
#include "clock_tick.h"
#include "clock_view.h"
#include "wake_requests.h"

namespace tockwell {

// What the clock window owns and does, without the window: the settings and their passes, the
// tick's flags, the alarm sound and the voice. A front end forwards the user's actions here
// and shows what it is told through its ClockView.
class AlarmClock final : private ClockTickSink {
 public:
  // Opens the voice at once, as the window's construction does.
  AlarmClock(ClockServices services, ClockView& view);
  ~AlarmClock();  // closes, if Close has not run
  AlarmClock(const AlarmClock&) = delete;
  AlarmClock& operator=(const AlarmClock&) = delete;

  // Loads the settings and opens the sound system. Ticks do nothing before this. A store that
  // cannot be read is tried again briefly; then the clock runs on defaults, says so, and saves
  // at the close only what the user changes.
  void Initialise();
  // One run of the clock at the wall clock's current instant. False only when the alarm sound
  // failed to start (and the failure was shown). A voice that fails is shown too. An alarm
  // second that fell between two ticks still rings when it is at most kLateAlarmLimit late;
  // later than that, the view is told that it was missed.
  //
  // The sound starts in the background: the run that starts it sets `ringing` as soon as the
  // start is under way, so no later run starts it again, and each run then asks the sound how
  // the start went. A start that fails (no device opened within the player's two seconds, or
  // neither the file nor the tone played on it) takes the tick's failure path in the run that
  // learns of it: `ringing` back to 0 and the message, with the pause only while the alarm second
  // lasts. A start reported failed that gets through later, and a lost stream that the player opens
  // again, ring on; a lost stream that cannot be opened again is shown, and `ringing` stays until
  // "Stop sound", while the player keeps trying. A file that cannot play, with the built-in tone
  // ringing in its place, rings as the file would, and the file's failure is shown once for the
  // start, with no pause.
  bool Tick();
  // How long the front end's one-shot timer waits for the next tick: until just after the wall
  // clock's next whole second, so that each second is shown as it begins.
  std::chrono::milliseconds NextTickDelay() const;
  // The settings dialog's values, after OK; the tick's flags and a ringing sound stay.
  void AcceptSettings(const AlarmSettings& edited);
  // Also cancels a pending snooze: the user is up.
  void StopSound();
  // Silences the ringing alarm as StopSound does and rings the same file again kSnoozeLength
  // from now, once, whatever the weekday flags say. Only while the alarm rings. The snoozed
  // ring keeps its instant through a zone change; any start of the alarm sound ends it.
  void Snooze();
  bool CanSnooze() const;
  std::optional<TimePoint> snoozed_until() const { return snoozed_until_; }
  // The next instant at which the alarm will ring (a snoozed ring included); nothing while the
  // alarm is off and nothing is snoozed.
  std::optional<TimePoint> NextRing() const;
  // The second at which the alarm that sounds now (or last sounded) was due: the alarm's own,
  // a late ring's missed second, or the snoozed instant.
  TimePoint alarm_due() const { return ring_due_; }
  // The system's start-at-log-in list, for the window menu's check entry. A change that fails
  // is shown in a box, and nothing else changes.
  bool StartsAtLogin() const;
  void SetStartAtLogin(bool start);
  // Saves the settings, trying a busy or failing store again briefly and showing why it failed
  // in the end, and shuts the sound system down; ticks do nothing afterwards.
  void Close();

  static constexpr std::chrono::seconds kLateAlarmLimit{600};
  static constexpr std::chrono::seconds kSnoozeLength{600};
  // The computer is asked to wake this long before the ring.
  static constexpr std::chrono::seconds kWakeLead{60};
  static constexpr int kStoreAttempts = 3;
  static constexpr std::uint32_t kStoreRetryPauseMs = 250;

  bool running() const { return running_; }
  const AlarmSettings& settings() const { return settings_; }
  const ClockTickFlags& tick_flags() const { return flags_; }
  const LocalCalendar& calendar() const { return services_.calendar; }

 private:
  void ShowTime(const std::u16string& text) override;
  void SpeakHour(const std::u16string& text) override;
  bool StartAlarmSound(const std::u16string& sound_file) override;
  void Pause(std::uint32_t milliseconds) override;
  void ShowSoundError(const std::u16string& message) override;

  void FollowTimeZone(TimePoint instant);
  void RememberAlarmTimeOfDay();
  bool CatchUpUnseenSeconds(TimePoint last_seen, TimePoint instant);
  // The tick's alarm step alone, run as at `due`: a late ring, or a snoozed one.
  bool RingAsAt(TimePoint due, const AlarmSettings& settings);
  bool RingSnoozeWhenDue(TimePoint instant);
  // Stops the sound and clears the ring, leaving a pending snooze alone.
  void Silence();
  void EndSnooze();
  // Tells the view the snoozed instant's local time again when a zone change moved it.
  void FollowSnoozeTimeOfDay();
  void SaveOnClose();
  // What the sound's status says since the last run; false when a start failed.
  bool FollowSound();
  // Asks the system to wake the computer for the next ring whenever that ring moves.
  void FollowWakeRequests(TimePoint instant);
  // A failure that the voice reported since the last run, unless an error box is already open.
  void ShowVoiceFailure();
  // A box for a message that may wait: not while another box is open.
  void ShowErrorOnce(const std::u16string& message);
  void ShowErrorBox(const std::u16string& message);

  ClockServices services_;
  ClockView& view_;
  AlarmSettings settings_;
  ClockTickFlags flags_;
  std::unique_ptr<HourVoice> voice_;
  std::unique_ptr<AlarmSound> sound_;
  std::unique_ptr<LoginStart> login_start_;
  WakeRequests wake_;
  bool running_ = false;
  // The alarm's local time of day as the user set it; a zone change keeps it, not the instant.
  LocalTimeFields alarm_time_of_day_;
  // The wall clock's second of the current (or last) run.
  std::optional<TimePoint> last_seen_second_;
  // Set when the stored settings could not be read: the close then saves only what the user
  // changed, never the defaults over the user's file.
  bool loaded_ = true;
  SettingsFields changed_;
  // The sound's status as the last run saw it.
  SoundStatus sound_status_ = SoundStatus::kSilent;
  // A start whose outcome no run has seen yet.
  bool start_unsettled_ = false;
  // The second of the run that started the sound.
  TimePoint start_second_ = 0;
  // AlarmStarted was told and AlarmStopped not yet.
  bool alarm_shown_ = false;
  bool loss_shown_ = false;
  // This start's file failure was shown; the tone that rings in its place shows it no more.
  bool file_failure_shown_ = false;
  // Error boxes are modal and ticks run inside them: a voice failure waits for the open box.
  bool error_box_open_ = false;
  std::optional<TimePoint> snoozed_until_;
  // The snoozed instant's local time as the view was last told it.
  LocalTimeFields snooze_shown_;
  // The file that sounds, which a snoozed ring plays again whatever Settings hold by then.
  std::u16string ringing_file_;
  // The second that the next start of the sound rings for, and the one the last start did.
  TimePoint due_ = 0;
  TimePoint ring_due_ = 0;
};

}  // namespace tockwell
