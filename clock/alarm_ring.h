#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "clock/alarm_sound.h"
#include "clock/ring_listener.h"
#include "core/local_time.h"

namespace tockwell {

// One ring of the alarm, from the start of its sound to its stop or snooze, and the sound it
// plays. It follows what the sound says and tells its listener each change of phase once.
class AlarmRing {
 public:
  explicit AlarmRing(RingListener& listener);
  AlarmRing(const AlarmRing&) = delete;
  AlarmRing& operator=(const AlarmRing&) = delete;

  // The sound system, open from the clock's initialisation to its close.
  void Open(std::unique_ptr<AlarmSound> sound);
  // Closes the sound system and forgets a snooze: the ring ends with it.
  void Close();

  // Ends a snooze, then starts looping the file for the alarm due at `due`, in the clock's run of
  // the second `run`. False when the sound can be seen not to play; the ring stays idle then.
  bool Start(const std::u16string& file, TimePoint due, TimePoint run);
  // What the sound says since the clock's last run; false when it says that the start failed.
  bool Follow();
  // Silences the sound and ends a snooze.
  void Stop();
  // Silences a ringing alarm until `until`. Only while it rings.
  void Snooze(TimePoint until);
  // A snooze that a closed clock left with the system, taken up by the clock it started.
  void ResumeSnooze(TimePoint until, const std::u16string& file);
  // The snoozed instant is due, or passed unseen: the snooze is over, whatever comes of it.
  void EndSnooze();
  // How loud each ring grows: from quiet to `volume` (0 to 1, the sound's own level) in a straight
  // line over `fade_seconds` from the sound's start, or at `volume` at once for 0. Every start
  // begins from quiet again; a ring that sounds takes a new curve at its next FollowVolume.
  void SetVolumeCurve(std::uint32_t fade_seconds, double volume);
  // Once per tick: while the ring grows, the sound is set to its level for `now`, counted in the
  // wall clock's whole seconds from the run that started it.
  void FollowVolume(TimePoint now);

  RingPhase phase() const { return phase_; }
  // The second for which the ring sounds now (or last sounded).
  TimePoint due() const { return due_; }
  // The file that sounds, which a snoozed ring plays again whatever the settings say by then.
  const std::u16string& file() const { return file_; }
  // The second of the clock's run that started the sound.
  TimePoint started_in() const { return started_in_; }
  std::optional<TimePoint> snoozed_until() const;

 private:
  void MoveTo(RingPhase now, std::u16string_view message = {});
  void FollowStatus(SoundStatus status);
  double LevelAt(TimePoint since_start) const;

  RingListener& listener_;
  std::unique_ptr<AlarmSound> sound_;
  RingPhase phase_ = RingPhase::kIdle;
  TimePoint due_ = 0;
  TimePoint started_in_ = 0;
  TimePoint snoozed_until_ = 0;
  std::u16string file_;
  // This start's file failure was told; the tone that rings in its place tells it no more.
  bool file_failure_told_ = false;
  std::uint32_t fade_seconds_ = 0;
  double volume_ = 1.0;
  // The sound has not reached its full level yet, and was last set to one in this second.
  bool growing_ = false;
  std::optional<TimePoint> level_set_in_;
};

}  // namespace tockwell
