#pragma once

#include <memory>
#include <string>

namespace tockwell {

enum class PlayerStatus {
  kSilent,
  // Opening the device and loading the file, for at most two seconds.
  kStarting,
  kPlaying,
  kUnplayableFile,
  // The file is fine, but no sound device could be opened (or opened again after the stream was
  // lost) in two seconds.
  kNoDevice,
};

// Plays the alarm file in a loop until stopped. The sound library is opened, and the file read,
// by a thread of the player's own, so a stuck sound server or file never holds up the caller.
// Costs nothing while idle: the library is loaded at the first start, and the audio device is
// open only while a sound rings. No operation throws.
class AlarmPlayer {
 public:
  AlarmPlayer();
  ~AlarmPlayer();  // shuts down if Shutdown was not called
  AlarmPlayer(const AlarmPlayer&) = delete;
  AlarmPlayer& operator=(const AlarmPlayer&) = delete;

  // Lets starts through; before it and after Shutdown, every Start returns false. Loads nothing:
  // the library and the player's thread come with the first start.
  void Init();
  // Starts the file looping, in the background; false at once for a path that names no regular
  // file, and then nothing plays. Otherwise Status follows the start.
  bool Start(const std::u16string& path);
  // A stream lost while ringing (the sound server restarted, the device gone) is opened again;
  // until it is, this says kStarting, and kNoDevice once that has failed for two seconds.
  PlayerStatus Status() const;
  // Ends the playback; harmless when nothing plays.
  void Stop();
  // Stops and ends the player's thread, waiting for it only briefly: a thread stuck in a sound
  // server that does not answer is left to end by itself.
  void Shutdown();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tockwell
