#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "clock/alarm_ring.h"
#include "clock/alarm_schedule.h"
#include "clock/clock_services.h"
#include "clock/clock_view.h"
#include "clock/output_loudness.h"
#include "clock/ring_listener.h"
#include "clock/settings_keeper.h"
#include "clock/wake_requests.h"
#include "clock/window_menu.h"
#include "core/alarm_options.h"
#include "core/alarm_options_store.h"
#include "core/alarm_settings.h"
#include "core/clock_tick.h"

namespace tockwell {

// What the clock window owns and does, without the window: the settings and the alarm's options
// and their passes, the tick's flags, the alarm sound and the voice. A front end forwards the
// user's actions here and shows what it is told through its ClockView.
class AlarmClock final : private ClockTickSink, private RingListener, private WindowMenu::Host {
 public:
  // Opens the voice at once, as the window's construction does.
  AlarmClock(ClockServices services, ClockView& view);
  ~AlarmClock();  // closes, if Close has not run
  AlarmClock(const AlarmClock&) = delete;
  AlarmClock& operator=(const AlarmClock&) = delete;

  // Loads the settings and the options and opens the sound system. Ticks do nothing before this.
  // A store that cannot be read is tried again briefly; then the clock runs on defaults, says so,
  // and saves at the close only what the user changes, of the settings and of the options alike.
  // So does a store that will not take a save, which the first tick tells, as it tells settings
  // lost to damage and an alarm that no weekday lets ring: under those boxes the ticks, and the
  // alarm, go on. Options that were never stored are written only once one of them changes.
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
  //
  // A ring grows to the options' volume over their fade, counted from the run that started it,
  // and ends by itself, told as unanswered, after their "Ring for" minutes. A skipped ring does not
  // sound, seen or not; the skip is forgotten once its second has gone by.
  bool Tick();
  // How long the front end's one-shot timer waits for the next tick: until just after the wall
  // clock's next whole second, so that each second is shown as it begins.
  std::chrono::milliseconds NextTickDelay() const;
  // The settings dialog's values, after OK; the tick's flags and a ringing sound stay. An alarm
  // switched on that no weekday lets ring is kept, and told once.
  void AcceptSettings(const AlarmSettings& edited);
  // The options dialog's values, after OK, each out of its range read as its default. They take
  // effect at once: the snooze's length and the menu's label, the next ring (a skipped ring that
  // has passed is forgotten), the system's request, the tooltip, and the loudness of a ring that
  // sounds now.
  void AcceptOptions(const AlarmOptions& edited);
  const AlarmOptions& options() const { return options_; }
  // Also cancels a pending snooze: the user is up. With "Ring once", the alarm then switches
  // itself off, as if the user had cleared "Alarm On" in Settings.
  void StopSound();
  // Silences the ringing alarm as StopSound does and rings the same file again the options'
  // snooze minutes from now, once, whatever the weekday flags say. Only while the alarm rings.
  // The snoozed ring keeps its instant through a zone change; any start of the alarm sound ends
  // it.
  void Snooze() override;
  bool CanSnooze() const override;
  std::uint32_t SnoozeMinutes() const override { return options_.snooze_minutes; }
  std::optional<TimePoint> snoozed_until() const { return ring_.snoozed_until(); }
  // The next instant at which the alarm will ring (a snoozed ring included, a skipped one not);
  // nothing while the alarm is off and nothing is snoozed.
  std::optional<TimePoint> NextRing() const;
  // The second at which the alarm that sounds now (or last sounded) was due: the alarm's own,
  // a late ring's missed second, or the snoozed instant.
  TimePoint alarm_due() const { return ring_.due(); }
  // The window menu that the front end draws and whose entries it hands back here.
  WindowMenu& menu() { return menu_; }
  // Saves the settings and the options, trying a busy or failing store again briefly and showing
  // why it failed in the end, and shuts the sound system down; ticks do nothing afterwards.
  void Close();
  // The session ends (a log-out, a shutdown, a termination signal), and the close follows: from
  // now on nothing waits for the user, a failure is told without a box, and a box that closes
  // now was not read.
  void SessionEnds();

  static constexpr std::chrono::seconds kLateAlarmLimit{600};
  // The computer is asked to wake this long before the ring.
  static constexpr std::chrono::seconds kWakeLead{60};

  bool running() const { return running_; }
  const AlarmSettings& settings() const { return settings_; }
  const ClockTickFlags& tick_flags() const { return flags_; }
  const LocalCalendar& calendar() const { return services_.calendar; }

 private:
  void ShowTime(const std::u16string& text) override;
  void SpeakHour(const std::u16string& text) override;
  void SpeakWholeHour(std::int32_t hour, const std::u16string& text) override;
  bool StartAlarmSound(const std::u16string& sound_file) override;
  void Pause(std::uint32_t milliseconds) override;
  void ShowSoundError(const std::u16string& message) override;
  void RingChanged(const RingChange& change) override;
  void ShowAbout() override;
  void ShowAlarmOptions() override;
  std::optional<WindowMenu::SkippableRing> RingToSkip() const override;
  void SkipNextAlarm(bool skip) override;
  void ShowMessage(const std::u16string& message) override;

  // Takes over changed options: what the close saves, the ring's loudness, the requests, the menu
  // and the tooltip.
  void ChangeOptions(const AlarmOptions& changed);
  // A skipped ring whose second has gone by is done with: like a ring that has rung, it never
  // rings, even when the clock is stepped back over it.
  void ForgetPassedSkip(TimePoint instant);
  // The ring ends by itself after the options' "Ring for" minutes, unanswered.
  void EndUnansweredRing(TimePoint instant);
  // The user's answer, or the ring's own end, with "Ring once" on: the alarm switches itself off.
  void SwitchOffAfterTheRing();
  // The menu and the tooltip as they stand now, told to the view where they changed.
  void FollowMenuAndNextRing();
  void FollowMenuAndNextRing(const AlarmSchedule& schedule);
  void RaiseLoudness();
  void RestoreLoudness();

  // The next ring as the system is asked to start the clock for it.
  std::optional<SystemStart> NextSystemStart() const;
  std::optional<SystemStart> NextSystemStart(const AlarmSchedule& schedule) const;
  // The alarm's own next ring, a snooze apart.
  std::optional<TimePoint> NextAlarmRing(const AlarmSchedule& schedule) const;
  void FollowTimeZone(TimePoint instant);
  // The seconds since the process started are unseen, so an alarm among them rings late. When
  // the system started this clock for a ring: a snooze that the clock closed before left with it
  // rings as if the clock had stayed; for the alarm's own, the seconds since the start the system
  // was asked for are unseen too, so the schedule's ring among them rings late or is reported
  // missed, and a ring that the schedule no longer gives (the zone or the settings changed since)
  // rings nothing.
  void TakeUpTheStart();
  void RememberAlarmTimeOfDay();
  bool CatchUpUnseenSeconds(TimePoint last_seen, TimePoint instant, const AlarmSchedule& schedule);
  AlarmSchedule Schedule() const;
  // The alarm's own rings that sounded (or were reported missed), the latest few.
  bool HasRung(TimePoint instant) const;
  void RememberRung(TimePoint instant);
  // The tick's alarm step alone, run as at `due`: a late ring, or a snoozed one.
  bool RingAsAt(TimePoint due, const AlarmSettings& settings);
  bool RingSnoozeWhenDue(TimePoint instant);
  // Tells the view the snoozed instant's local time again when a zone change moved it.
  void FollowSnoozeTimeOfDay();
  void SaveOnClose();
  // A box, or at the session's end what holds up nothing.
  void ShowCloseFailure(const std::u16string& message);
  // What the start found that the user must learn, at the first tick with no box open.
  void TellWhatTheStartFound();
  // The settings were lost to damage that the user has not yet seen, and the system started this
  // clock for the alarm they held: that ring rings still, at its instant, once.
  bool RingTheStartOfLostSettings(TimePoint instant);
  // Asks the system to wake the computer for the next ring whenever that ring moves.
  void FollowWakeRequests(TimePoint instant, const AlarmSchedule& schedule);
  // A failure that the voice reported since the last run, unless an error box is already open.
  void ShowVoiceFailure();
  // A box for a message that may wait: not while another box is open.
  void ShowErrorOnce(const std::u16string& message);
  void ShowErrorBox(const std::u16string& message);
  void ShowMissedAlarm(const LocalTimeFields& alarm);
  // The one gate of every box the clock opens. Boxes are modal and ticks run inside them: a
  // message that may wait waits for the open box instead of stacking a second one on it.
  void InBox(const std::function<void()>& show);

  ClockServices services_;
  ClockView& view_;
  AlarmSettings settings_;
  AlarmOptions options_;
  ClockTickFlags flags_;
  std::unique_ptr<HourVoice> voice_;
  WakeRequests wake_;
  std::unique_ptr<OutputLoudness> loudness_;
  // Raised for the ring that sounds now, and owed its restore.
  bool loudness_raised_ = false;
  SettingsKeeper keeper_;
  WindowMenu menu_;
  bool running_ = false;
  // The alarm's local time of day as the user set it; a zone change keeps it, not the instant.
  LocalTimeFields alarm_time_of_day_;
  // The wall clock's second of the current (or last) run.
  std::optional<TimePoint> last_seen_second_;
  bool start_told_ = false;
  std::optional<TimePoint> lost_settings_ring_;
  bool session_ending_ = false;
  bool box_open_ = false;
  // The snoozed instant's local time as the view was last told it.
  LocalTimeFields snooze_shown_;
  // The tooltip as the view was last told it; nothing before the start told it.
  std::optional<std::u16string> next_ring_shown_;
  static constexpr std::size_t kRungKept = 16;
  std::vector<TimePoint> rung_;
  AlarmRing ring_;
};

}  // namespace tockwell
