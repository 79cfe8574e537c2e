#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "outputs/gain_ramp.h"
#include "outputs/mixer_handles.h"
#include "outputs/mixer_library.h"
#include "outputs/ring_volume.h"
#include "outputs/sound_file_check.h"

namespace tockwell {

// The sound that rings: SDL's audio, the device with its mixing thread, and on it the file's
// music or the tone, torn down in reverse order. Owned and called by the player's thread alone.
// SDL's audio state is one per process, so each call into the library holds one process-wide
// lock; SDL's mixing thread reaches the playback only through OnMixed, which scales what was
// mixed by the ring's gain on its way to the level asked in `volume`.
class Playback {
 public:
  explicit Playback(const RingVolume& volume) : volume_(volume) {}
  ~Playback() { Close(); }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  // A sound is held, the music or the tone.
  bool open() const { return music_ || tone_; }
  // The first alarm loads the library. The driver is chosen afresh at each opening, so a sound
  // server that came up after the clock is found.
  bool OpenDevice();
  // Loops the file on the open device.
  bool PlayFile(CheckedFile file);
  // Loops the tone on the open device.
  bool PlayTone();
  // The stream of the sound held is gone: SDL found the device gone, or the server no longer
  // takes samples.
  bool Lost() const;
  // Silent at once; SDL's audio is quit, so no stream and no audio thread stay. The gain
  // reached stays for a stream opened again.
  void Close();
  // The next sound starts at the level asked then, not at the gain the last one reached. Only
  // while closed.
  void StartAtLevelAsked() { gain_.StartAtLevelAsked(); }

 private:
  using Clock = std::chrono::steady_clock;

  // On SDL's mixing thread, after each buffer is mixed, with the device's own samples.
  static void OnMixed(void* playback, Uint8* samples, int bytes);
  void MarkMixed();

  const MixerLibrary* library_ = nullptr;
  const RingVolume& volume_;
  // SDL's mixing thread's while the post-mix hook is set; the player's thread's otherwise
  // (setting and removing the hook hand it over, under SDL's lock of the device).
  GainRamp gain_;
  std::atomic<Clock::rep> last_mix_{0};
  // Made at the first tone in the device's format and kept: the chunk plays from it in place.
  std::vector<std::int16_t> tone_samples_;
  int tone_frequency_ = 0;
  int tone_channels_ = 0;
  MixerSetUp audio_system_;
  MixerSetUp device_;
  MixerSetUp post_mix_;
  MixerMusic music_;
  MixerChunk tone_;
};

}  // namespace tockwell
