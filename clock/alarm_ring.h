#pragma once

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

  RingListener& listener_;
  std::unique_ptr<AlarmSound> sound_;
  RingPhase phase_ = RingPhase::kIdle;
  TimePoint due_ = 0;
  TimePoint started_in_ = 0;
  TimePoint snoozed_until_ = 0;
  std::u16string file_;
  // This start's file failure was told; the tone that rings in its place tells it no more.
  bool file_failure_told_ = false;
};

}  // namespace tockwell
