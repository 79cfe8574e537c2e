#include "outputs/playback.h"

#include <mutex>
#include <utility>

#include "outputs/alarm_tone.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;

constexpr int kMixerChannels = 32;
// 2048 frames (46 ms at 44.1 kHz): few wake-ups while ringing, and a release is heard at once.
constexpr int kChunkFrames = 2048;
// The mixer runs every 46 ms while its stream flows; a pause this long means the stream is gone
// (SDL stops mixing a device it lost) or the server no longer takes samples.
constexpr std::chrono::steady_clock::duration kLostStreamSilence = 1s;
constexpr SDL_AudioDeviceID kDevicesLooked = 8;

// SDL's audio state is one per process.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

int MixerType(MusicFormat format) {
  switch (format) {
    case MusicFormat::kWav:
      return MUS_WAV;
    case MusicFormat::kMidi:
      return MUS_MID;
    case MusicFormat::kOgg:
      return MUS_OGG;
    case MusicFormat::kOpus:
      return MUS_OPUS;
    case MusicFormat::kFlac:
      return MUS_FLAC;
    case MusicFormat::kMp3:
      return MUS_MP3;
    case MusicFormat::kDetect:
      break;
  }
  return MUS_NONE;
}

void QuitAudioSystem(const MixerLibrary& library) {
  library.QuitSubSystem(SDL_INIT_AUDIO);
  // Only the last SDL user in the process frees SDL itself.
  if (library.WasInit(SDL_INIT_EVERYTHING) == 0) {
    library.Quit();
  }
}

void CloseAudioDevice(const MixerLibrary& library) {
  library.CloseAudio();
}

// The mixer keeps its post-mix hook through a close and calls it from the next opening's first
// buffer on: left in place, the hook would reach a playback that is gone, or one that is still
// setting up its gain for the new device.
void RemovePostMix(const MixerLibrary& library) {
  library.SetPostMix(nullptr, nullptr);
}

}  // namespace

bool Playback::OpenDevice() {
  const std::lock_guard lock(LibraryLock());
  const MixerLibrary* library = LoadMixerLibrary();
  if (library == nullptr) {
    return false;
  }
  library_ = library;
  // Otherwise SDL installs its own SIGINT/SIGTERM handlers and the program ignores them.
  library->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  library->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tockwell");
  if (library->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return false;
  }
  audio_system_ = MixerSetUp(library, &QuitAudioSystem);
  if (library->OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
    return false;
  }
  device_ = MixerSetUp(library, &CloseAudioDevice);
  library->AllocateChannels(kMixerChannels);
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  // Mix_OpenAudio lets SDL change the rate and the channels, never the format: the mixer
  // converts every sound to the 16-bit samples asked for, and mixes in those.
  if (library->QuerySpec(&frequency, &format, &channels) != 0 && format == AUDIO_S16SYS) {
    gain_.SetDevice(frequency, channels);
  } else {
    gain_.SetDevice(0, 0);
  }
  MarkMixed();
  library->SetPostMix(&Playback::OnMixed, this);
  post_mix_ = MixerSetUp(library, &RemovePostMix);
  return true;
}

bool Playback::PlayFile(CheckedFile file) {
  const std::lock_guard lock(LibraryLock());
  // The library reads the very file that was checked, not whatever the name points to now.
  MixerStream stream(library_->RWFromFP(file.sound.file.get(), SDL_TRUE), RWopsDeleter{library_});
  if (!stream) {
    return false;
  }
  file.sound.file.release();
  // The library closes the stream itself, whether the load succeeds or not.
  music_ = MixerMusic(
      library_->LoadMUSType_RW(stream.release(),
                               static_cast<Mix_MusicType>(MixerType(file.decoder.format)), 1),
      MusicDeleter{library_});
  if (!music_) {
    return false;
  }
  MarkMixed();
  if (library_->PlayMusic(music_.get(), -1) != 0 || library_->PlayingMusic() == 0) {
    music_.reset();
    return false;
  }
  return true;
}

bool Playback::PlayTone() {
  const std::lock_guard lock(LibraryLock());
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  // The mixer plays a chunk's samples as they are: they must be in the device's own format.
  if (library_->QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS) {
    return false;
  }
  tone_.reset();
  if (frequency != tone_frequency_ || channels != tone_channels_) {
    tone_samples_ = AlarmToneLoop(frequency, channels);
    tone_frequency_ = frequency;
    tone_channels_ = channels;
  }
  if (tone_samples_.empty()) {
    return false;
  }
  tone_ = MixerChunk(
      library_->QuickLoad_RAW(reinterpret_cast<Uint8*>(tone_samples_.data()),
                              static_cast<Uint32>(tone_samples_.size() * sizeof(std::int16_t))),
      ChunkDeleter{library_});
  if (!tone_) {
    return false;
  }
  MarkMixed();
  return library_->PlayChannel(-1, tone_.get(), -1) >= 0;
}

bool Playback::Lost() const {
  if (!open()) {
    return false;
  }
  const Clock::time_point mixed{Clock::duration(last_mix_.load())};
  if (Clock::now() - mixed > kLostStreamSilence) {
    return true;
  }
  const std::lock_guard lock(LibraryLock());
  // The mixer's device is the only one the process opens; SDL numbers output devices from 2.
  for (SDL_AudioDeviceID device = 2; device < 2 + kDevicesLooked; ++device) {
    if (library_->GetAudioDeviceStatus(device) == SDL_AUDIO_PLAYING) {
      return false;
    }
  }
  return true;
}

void Playback::Close() {
  const std::lock_guard lock(LibraryLock());
  post_mix_.Reset();
  music_.reset();
  tone_.reset();
  device_.Reset();
  audio_system_.Reset();
}

void Playback::OnMixed(void* playback, Uint8* samples, int bytes) {
  auto& self = *static_cast<Playback*>(playback);
  self.gain_.Apply(self.volume_.Get(), reinterpret_cast<std::int16_t*>(samples),
                   static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
  self.MarkMixed();
}

void Playback::MarkMixed() {
  last_mix_.store(Clock::now().time_since_epoch().count());
}

}  // namespace tockwell
