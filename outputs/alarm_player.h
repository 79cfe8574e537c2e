#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "outputs/sound_file.h"

namespace tockwell {

enum class PlayerStatus {
  kSilent,
  // Opening the device and loading the file, for at most two seconds.
  kStarting,
  kPlaying,
  // The file cannot play, for any reason of the file (missing, not a regular file, not a sound
  // the library plays, too big for its decoder, not opened within two seconds): the built-in
  // alarm tone rings in its place, until stopped.
  kPlayingTone,
  // A decoder still reading the file after two seconds (it holds the player, so no tone can
  // come), or neither the file nor the tone played on the open device.
  kUnplayableFile,
  // No sound device could be opened (or opened again after the stream was lost) in two seconds;
  // without one, neither the file nor the tone can ring.
  kNoDevice,
};

// Opens the alarm's file by its UTF-8 name. A test stands in for a file system that does not
// answer with one that blocks.
using SoundFileOpener = std::function<std::optional<SoundFile>(const std::string& utf8_path)>;

// Plays the alarm file in a loop until stopped, and the built-in alarm tone when the file cannot
// play. The sound library is opened, and the file opened and read, off the caller's thread, so
// a stuck sound server or file system never holds up the caller. Costs nothing while idle: the
// library is loaded at the first start, and the audio device is open only while a sound rings.
// No operation throws.
class AlarmPlayer {
 public:
  explicit AlarmPlayer(SoundFileOpener open_file = OpenRegularFile);
  ~AlarmPlayer();  // shuts down if Shutdown was not called
  AlarmPlayer(const AlarmPlayer&) = delete;
  AlarmPlayer& operator=(const AlarmPlayer&) = delete;

  // Lets starts through; before it and after Shutdown, every Start returns false. Loads nothing:
  // the library and the player's thread come with the first start.
  void Init();
  // Starts the file looping, in the background, and returns at once without touching the file
  // system: true, unless the player is not initialised. Status follows the start.
  bool Start(const std::u16string& path);
  // A stream lost while ringing (the sound server restarted, the device gone) is opened again;
  // until it is, this says kStarting, and kNoDevice once that has failed for two seconds.
  PlayerStatus Status() const;
  // The ringing sound's gain, 0 (silent) to 1 (the sound's own level, the level until one is
  // set), linear in amplitude; clamped to that. The sound moves there from the gain it has in a
  // straight line over one second. It holds for the sound that rings now, for a stream opened again
  // after a lost one (which goes on at the gain reached, not from quiet), and for every later
  // Start, which begins at the level last set. From any thread; returns at once.
  void SetVolume(double level) noexcept;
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
