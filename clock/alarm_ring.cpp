#include "clock/alarm_ring.h"

#include <algorithm>
#include <utility>

#include "core/clock_tick.h"

namespace tockwell {
namespace {

// The file plays, but no device takes the sound: a different fault from a file that does not play.
// In English, as the sound's other messages; the clock translates them where it shows them.
constexpr std::u16string_view kNoDeviceMessage =
    TrNoop(u"No sound device could be opened. \nPlease check the computer's sound output.");

}  // namespace

AlarmRing::AlarmRing(RingListener& listener) : listener_(listener) {}

void AlarmRing::Open(std::unique_ptr<AlarmSound> sound) {
  sound_ = std::move(sound);
}

void AlarmRing::Close() {
  sound_.reset();
  MoveTo(RingPhase::kIdle);
}

bool AlarmRing::Start(const std::u16string& file, TimePoint due, TimePoint run) {
  EndSnooze();
  due_ = due;
  file_ = file;
  if (!sound_) {
    return false;
  }
  sound_->SetVolume(LevelAt(0));
  if (!sound_->Start(file)) {
    return false;
  }
  started_in_ = run;
  growing_ = fade_seconds_ > 0;
  level_set_in_ = run;
  file_failure_told_ = false;
  MoveTo(RingPhase::kStarting);
  return true;
}

bool AlarmRing::Follow() {
  if (!sound_ || phase_ == RingPhase::kSnoozed) {
    return true;
  }
  const RingPhase was = phase_;
  FollowStatus(sound_->Status());
  return !(was == RingPhase::kStarting && phase_ == RingPhase::kIdle);
}

// Whatever the sound said before a start, the phase reads only what it says now: a status
// repeated from the last run changes nothing, and one repeated from before the start is news.
void AlarmRing::FollowStatus(SoundStatus status) {
  switch (status) {
    case SoundStatus::kPlaying:
      MoveTo(RingPhase::kSoundingFile);
      return;
    case SoundStatus::kPlayingTone: {
      // The tone wakes the user; the box, over the ringing alarm, says why the file did not.
      const bool tell =
          phase_ != RingPhase::kSoundingTone && !std::exchange(file_failure_told_, true);
      MoveTo(RingPhase::kSoundingTone, tell ? kSoundErrorMessage : std::u16string_view());
      return;
    }
    case SoundStatus::kUnplayableFile:
    case SoundStatus::kNoDevice:
      if (phase_ == RingPhase::kStarting) {
        file_failure_told_ = file_failure_told_ || status == SoundStatus::kUnplayableFile;
        MoveTo(RingPhase::kIdle,
               status == SoundStatus::kNoDevice ? kNoDeviceMessage : kSoundErrorMessage);
      } else if (phase_ == RingPhase::kSoundingFile || phase_ == RingPhase::kSoundingTone) {
        MoveTo(RingPhase::kLost, kNoDeviceMessage);
      }
      return;
    case SoundStatus::kSilent:
    case SoundStatus::kStarting:
      // Not heard yet, or a lost stream being opened again: nothing new to tell.
      return;
  }
}

void AlarmRing::Stop() {
  if (sound_) {
    sound_->Stop();
  }
  MoveTo(RingPhase::kIdle);
}

void AlarmRing::Snooze(TimePoint until) {
  if (!Ringing(phase_)) {
    return;
  }
  if (sound_) {
    sound_->Stop();
  }
  snoozed_until_ = until;
  MoveTo(RingPhase::kSnoozed);
}

void AlarmRing::ResumeSnooze(TimePoint until, const std::u16string& file) {
  if (phase_ != RingPhase::kIdle) {
    return;
  }
  file_ = file;
  snoozed_until_ = until;
  MoveTo(RingPhase::kSnoozed);
}

void AlarmRing::EndSnooze() {
  if (phase_ == RingPhase::kSnoozed) {
    MoveTo(RingPhase::kIdle);
  }
}

void AlarmRing::SetVolumeCurve(std::uint32_t fade_seconds, double volume) {
  const bool changed = fade_seconds != fade_seconds_ || volume != volume_;
  fade_seconds_ = fade_seconds;
  volume_ = volume;
  if (changed && Ringing(phase_)) {
    growing_ = true;
    level_set_in_.reset();
  }
}

void AlarmRing::FollowVolume(TimePoint now) {
  if (!sound_ || !Ringing(phase_) || !growing_ || level_set_in_ == now) {
    return;
  }
  const TimePoint since_start = std::max<TimePoint>(0, now - started_in_);
  sound_->SetVolume(LevelAt(since_start));
  level_set_in_ = now;
  growing_ = since_start < fade_seconds_;
}

double AlarmRing::LevelAt(TimePoint since_start) const {
  if (fade_seconds_ == 0) {
    return volume_;
  }
  return volume_ * std::min(1.0, static_cast<double>(since_start) / fade_seconds_);
}

std::optional<TimePoint> AlarmRing::snoozed_until() const {
  if (phase_ != RingPhase::kSnoozed) {
    return std::nullopt;
  }
  return snoozed_until_;
}

void AlarmRing::MoveTo(RingPhase now, std::u16string_view message) {
  const RingPhase was = std::exchange(phase_, now);
  if (was != now) {
    listener_.RingChanged({.was = was, .now = now, .message = message});
  }
}

}  // namespace tockwell
