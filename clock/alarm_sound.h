#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tockwell {

// kPlayingTone: the file cannot play, and the built-in alarm tone rings in its place.
enum class SoundStatus { kSilent, kStarting, kPlaying, kPlayingTone, kUnplayableFile, kNoDevice };

// What the clock needs of the sound system while it is open: loop one file, and stop it.
// Opening the sound system is constructing one; closing it is destroying it.
class AlarmSound {
 public:
  virtual ~AlarmSound() = default;
  // Begins looping the file and returns at once: true when the start is under way (or the file
  // already plays), false when the file can be seen not to play without opening anything.
  virtual bool Start(const std::u16string& path) = 0;
  // The ringing sound's gain, 0.0 (silent) to 1.0 (the file's or the tone's own level), linear
  // in amplitude, reached from the gain it has in a straight line over one second. It holds for
  // the stream that plays now and for any stream opened again after a lost device (which goes
  // on at the level reached, not from quiet); Start plays at the level last set (1.0 until one
  // is set). Returns at once.
  virtual void SetVolume(double level) = 0;
  // Harmless when nothing plays.
  virtual void Stop() = 0;
  // How the last start went, asked at every tick: it may settle, fail after a while, or, while
  // ringing, fail and come back.
  virtual SoundStatus Status() = 0;
};

using AlarmSoundFactory = std::function<std::unique_ptr<AlarmSound>()>;

}  // namespace tockwell
