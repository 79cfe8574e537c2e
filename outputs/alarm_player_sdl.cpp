#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/text.h"
#include "outputs/alarm_player.h"
#include "outputs/alarm_tone.h"
#include "outputs/decoder_choice.h"
#include "outputs/mixer_library.h"
#include "outputs/sound_file.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kMixerChannels = 32;
// 2048 frames (46 ms at 44.1 kHz): few wake-ups while ringing, and a release is heard at once.
constexpr int kChunkFrames = 2048;
constexpr Clock::duration kStartDeadline = 2s;
// The mixer runs every 46 ms while its stream flows; a pause this long means the stream is gone
// (SDL stops mixing a device it lost) or the server no longer takes samples.
constexpr Clock::duration kLostStreamSilence = 1s;
constexpr Clock::duration kWatchPeriod = 250ms;
constexpr SDL_AudioDeviceID kDevicesLooked = 8;
constexpr Clock::duration kRestartRetryPeriod = 1s;
constexpr Clock::duration kShutdownWait = 1s;

// SDL's audio state is one per process.
std::mutex& LibraryLock() {
  static std::mutex lock;
  return lock;
}

enum class Stage {
  kIdle,
  // Asked for; the player's thread has not taken the request yet.
  kQueued,
  kOpeningDevice,
  // The device is open; the file is being opened and looked at, by a thread of its own.
  kCheckingFile,
  kLoadingFile,
  kPlaying,
  kPlayingTone,
  kUnplayableFile,
  kNoDevice,
};

bool IsHeard(Stage stage) {
  return stage == Stage::kPlaying || stage == Stage::kPlayingTone;
}

bool IsFailure(Stage stage) {
  return stage == Stage::kUnplayableFile || stage == Stage::kNoDevice;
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

// One successful set-up call of the library, undone once when it goes.
class SetUp {
 public:
  using Teardown = void (*)(const MixerLibrary&);
  SetUp() = default;
  SetUp(const MixerLibrary* library, Teardown teardown) : library_(library), teardown_(teardown) {}
  SetUp(SetUp&& other) noexcept
      : library_(std::exchange(other.library_, nullptr)), teardown_(other.teardown_) {}
  SetUp& operator=(SetUp&& other) noexcept {
    if (this != &other) {
      Reset();
      library_ = std::exchange(other.library_, nullptr);
      teardown_ = other.teardown_;
    }
    return *this;
  }
  SetUp(const SetUp&) = delete;
  SetUp& operator=(const SetUp&) = delete;
  ~SetUp() { Reset(); }

  void Reset() noexcept {
    if (const MixerLibrary* library = std::exchange(library_, nullptr)) {
      teardown_(*library);
    }
  }
  explicit operator bool() const { return library_ != nullptr; }

 private:
  const MixerLibrary* library_ = nullptr;
  Teardown teardown_ = nullptr;
};

struct MusicDeleter {
  const MixerLibrary* library = nullptr;
  void operator()(Mix_Music* music) const noexcept { library->FreeMusic(music); }
};
using Music = std::unique_ptr<Mix_Music, MusicDeleter>;

struct ChunkDeleter {
  const MixerLibrary* library = nullptr;
  void operator()(Mix_Chunk* chunk) const noexcept { library->FreeChunk(chunk); }
};
using Chunk = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

struct RWopsDeleter {
  const MixerLibrary* library = nullptr;
  void operator()(SDL_RWops* stream) const noexcept { library->RWclose(stream); }
};
using Stream = std::unique_ptr<SDL_RWops, RWopsDeleter>;

void RecordMix(void* last_mix, Uint8*, int) {
  static_cast<std::atomic<Clock::rep>*>(last_mix)->store(Clock::now().time_since_epoch().count());
}

// An open file that may go to the library, and the decoder that will read it.
struct CheckedFile {
  SoundFile sound;
  DecoderChoice decoder;
};

// A check of the file that an attempt asked for.
struct FileCheck {
  std::uint64_t number = 0;
  std::string path;
};

// The file-system calls of a start before the library reads the file: the open, the first
// bytes, the size.
std::optional<CheckedFile> CheckFile(const SoundFileOpener& open_file, const std::string& path) {
  std::optional<SoundFile> sound = open_file(path);
  if (!sound || !sound->file) {
    return std::nullopt;
  }
  std::string head(kHeadBytes, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), sound->file.get()));
  const DecoderChoice decoder = ChooseDecoder(path, head);
  if ((!decoder.streamed && sound->size > kWholeFileDecoderLimit) ||
      std::fseek(sound->file.get(), 0, SEEK_SET) != 0) {
    return std::nullopt;
  }
  return CheckedFile{std::move(*sound), decoder};
}

}  // namespace

// What the caller and the player's thread share. The thread holds it too, so that a thread left
// behind by Shutdown never outlives it.
struct AlarmPlayer::Shared {
  explicit Shared(SoundFileOpener opener) : open_file(std::move(opener)) {}

  const SoundFileOpener open_file;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished_changed;
  // Every Start and Stop is a new request; the thread serves the latest one.
  std::uint64_t request = 0;
  bool ring = false;
  std::string path;  // empty while ringing: a name that names no file
  Stage stage = Stage::kIdle;
  Clock::time_point deadline;
  bool initialised = false;
  bool quit = false;
  bool finished = false;
  std::thread thread;
  std::atomic<Clock::rep> last_mix{0};
  // The file check that an attempt waits for; one that ends after its attempt gave up on it is
  // dropped, and its file closed.
  std::uint64_t checks = 0;
  std::uint64_t awaited_check = 0;
  std::optional<std::optional<CheckedFile>> check_result;
  // One check runs at a time: an open on a share that stopped answering holds its thread for as
  // long as the share hangs, and each retry must not leave one more behind. The latest request
  // waits for it and runs next.
  bool checking = false;
  std::optional<FileCheck> next_check;

  // A stage that a request reached, unless a newer request came meanwhile.
  void Publish(std::uint64_t served, Stage reached) {
    const std::lock_guard lock(mutex);
    if (served == request) {
      stage = reached;
    }
  }
  void BeginStart(Stage first) {
    stage = first;
    deadline = Clock::now() + kStartDeadline;
  }
  bool Superseded(std::uint64_t served) const {
    const std::lock_guard lock(mutex);
    return served != request;
  }
};

namespace {

// Runs the waiting checks one after the other, until none waits.
template <typename Shared>
void RunChecks(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    std::unique_lock lock(shared->mutex);
    if (!shared->next_check) {
      shared->checking = false;
      return;
    }
    const FileCheck check = std::move(*shared->next_check);
    shared->next_check.reset();
    lock.unlock();
    std::optional<CheckedFile> checked = CheckFile(shared->open_file, check.path);
    lock.lock();
    if (shared->awaited_check == check.number) {
      shared->check_result.emplace(std::move(checked));
      shared->wake.notify_all();
    }
    // A file that nobody waits for any more is closed here, outside the lock.
    lock.unlock();
  }
}

// The file is opened on a thread of its own: an open on a network share that does not answer
// blocks for as long as the share hangs and cannot be interrupted, and the player's thread must
// stay free to ring the tone when it gives up on the file.
template <typename Shared>
void CheckInBackground(const std::shared_ptr<Shared>& shared, const std::string& path) {
  {
    const std::lock_guard lock(shared->mutex);
    const std::uint64_t number = ++shared->checks;
    shared->awaited_check = number;
    shared->check_result.reset();
    shared->next_check = FileCheck{number, path};
    if (shared->checking) {
      return;
    }
    shared->checking = true;
  }
  try {
    std::thread([shared] { RunChecks(shared); }).detach();
  } catch (const std::system_error&) {
    const std::lock_guard lock(shared->mutex);
    shared->checking = false;
    shared->next_check.reset();
    shared->check_result.emplace(std::nullopt);
  }
}

// The checked file, or nothing when the check failed, did not end by `give_up`, or a newer
// request came.
template <typename Shared>
std::optional<CheckedFile> AwaitCheck(Shared& shared, std::uint64_t served,
                                      Clock::time_point give_up) {
  std::unique_lock lock(shared.mutex);
  shared.wake.wait_until(
      lock, give_up, [&] { return shared.check_result.has_value() || shared.request != served; });
  shared.awaited_check = 0;
  shared.next_check.reset();
  std::optional<CheckedFile> checked;
  if (shared.check_result) {
    checked = std::move(*shared.check_result);
  }
  shared.check_result.reset();
  return checked;
}

template <typename Shared>
void DropCheck(Shared& shared) {
  const std::lock_guard lock(shared.mutex);
  shared.awaited_check = 0;
  shared.next_check.reset();
  shared.check_result.reset();
}

// The sound that rings: the audio driver, the device with its mixing thread, and the music or
// the tone, torn down in reverse order. Lives on the player's thread only.
class Playback {
 public:
  Playback() = default;
  ~Playback() { Close(); }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  bool open() const { return music_ || tone_; }

  // A device that SDL found gone stops, though its mixer goes on running; a server that no
  // longer takes samples stops the mixer.
  template <typename Shared>
  bool Lost(const Shared& shared) const {
    if (!open()) {
      return false;
    }
    const Clock::time_point mixed{Clock::duration(shared.last_mix.load())};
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

  // Plays the file in a loop, or the tone when the file cannot play or is not checked by
  // `give_up`: kPlaying or kPlayingTone, or the failure with nothing held.
  template <typename Shared>
  Stage Open(const std::string& path, const std::shared_ptr<Shared>& shared, std::uint64_t request,
             Clock::time_point give_up) {
    const Stage reached = TryOpen(path, shared, request, give_up);
    if (!IsHeard(reached)) {
      Close();
    }
    return reached;
  }

  void Close() {
    const std::lock_guard lock(LibraryLock());
    music_.reset();
    tone_.reset();
    device_.Reset();
    audio_system_.Reset();
  }

 private:
  template <typename Shared>
  Stage TryOpen(const std::string& path, const std::shared_ptr<Shared>& shared,
                std::uint64_t request, Clock::time_point give_up) {
    // The file is looked at while the device opens.
    if (!path.empty()) {
      CheckInBackground(shared, path);
    }
    shared->Publish(request, Stage::kOpeningDevice);
    if (!OpenDevice(*shared)) {
      DropCheck(*shared);
      return Stage::kNoDevice;
    }
    shared->Publish(request, Stage::kCheckingFile);
    std::optional<CheckedFile> file;
    if (!path.empty()) {
      file = AwaitCheck(*shared, request, give_up);
    }
    if (shared->Superseded(request)) {
      return Stage::kIdle;
    }
    if (file) {
      shared->Publish(request, Stage::kLoadingFile);
      if (PlayFile(std::move(*file), *shared)) {
        return Stage::kPlaying;
      }
    }
    return PlayTone(*shared) ? Stage::kPlayingTone : Stage::kUnplayableFile;
  }

  template <typename Shared>
  bool OpenDevice(Shared& shared) {
    const std::lock_guard lock(LibraryLock());
    const MixerLibrary* library = LoadMixerLibrary();
    if (library == nullptr) {
      return false;
    }
    library_ = library;
    // Otherwise SDL installs its own SIGINT/SIGTERM handlers and the program ignores them.
    library->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    library->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tockwell");
    // The driver is chosen afresh at each start, so a sound server that came up after the clock
    // is found.
    if (library->InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return false;
    }
    audio_system_ = SetUp(library, &QuitAudioSystem);
    if (library->OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
      return false;
    }
    device_ = SetUp(library, &CloseAudioDevice);
    library->AllocateChannels(kMixerChannels);
    shared.last_mix.store(Clock::now().time_since_epoch().count());
    library->SetPostMix(&RecordMix, &shared.last_mix);
    return true;
  }

  template <typename Shared>
  bool PlayFile(CheckedFile file, Shared& shared) {
    const std::lock_guard lock(LibraryLock());
    // The library reads the very file that was checked, not whatever the name points to now.
    Stream stream(library_->RWFromFP(file.sound.file.get(), SDL_TRUE), RWopsDeleter{library_});
    if (!stream) {
      return false;
    }
    file.sound.file.release();
    // The library closes the stream itself, whether the load succeeds or not.
    music_ =
        Music(library_->LoadMUSType_RW(
                  stream.release(), static_cast<Mix_MusicType>(MixerType(file.decoder.format)), 1),
              MusicDeleter{library_});
    if (!music_) {
      return false;
    }
    shared.last_mix.store(Clock::now().time_since_epoch().count());
    if (library_->PlayMusic(music_.get(), -1) != 0 || library_->PlayingMusic() == 0) {
      music_.reset();
      return false;
    }
    return true;
  }

  template <typename Shared>
  bool PlayTone(Shared& shared) {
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
    tone_ = Chunk(
        library_->QuickLoad_RAW(reinterpret_cast<Uint8*>(tone_samples_.data()),
                                static_cast<Uint32>(tone_samples_.size() * sizeof(std::int16_t))),
        ChunkDeleter{library_});
    if (!tone_) {
      return false;
    }
    shared.last_mix.store(Clock::now().time_since_epoch().count());
    return library_->PlayChannel(-1, tone_.get(), -1) >= 0;
  }

  const MixerLibrary* library_ = nullptr;
  // Made at the first tone in the device's format and kept: the chunk plays from it in place.
  std::vector<std::int16_t> tone_samples_;
  int tone_frequency_ = 0;
  int tone_channels_ = 0;
  SetUp audio_system_;
  SetUp device_;
  Music music_;
  Chunk tone_;
};

}  // namespace

namespace {

template <typename Shared>
void Serve(const std::shared_ptr<Shared>& shared) {
  Playback playback;
  std::uint64_t served = 0;
  bool ring = false;
  std::string path;
  // Once the sound of the current request has been heard, a lost stream is opened again until
  // the request ends.
  bool heard = false;
  Clock::time_point retry_at;

  const auto attempt = [&](Clock::time_point give_up) {
    const Stage reached = playback.Open(path, shared, served, give_up);
    heard = heard || IsHeard(reached);
    retry_at = Clock::now() + kRestartRetryPeriod;
    shared->Publish(served, reached);
  };

  std::unique_lock lock(shared->mutex);
  while (!shared->quit) {
    if (shared->request != served) {
      served = shared->request;
      ring = shared->ring;
      path = shared->path;
      const Clock::time_point give_up = shared->deadline;
      heard = false;
      lock.unlock();
      playback.Close();
      if (ring) {
        attempt(give_up);
      }
      lock.lock();
    } else if (playback.Lost(*shared)) {
      // The file played: a restart that does not get through blames the device.
      shared->BeginStart(Stage::kOpeningDevice);
      const Clock::time_point give_up = shared->deadline;
      lock.unlock();
      playback.Close();
      attempt(give_up);
      lock.lock();
    } else if (heard && IsFailure(shared->stage) && Clock::now() >= retry_at) {
      lock.unlock();
      attempt(Clock::now() + kStartDeadline);
      lock.lock();
    } else if (playback.open() || heard) {
      shared->wake.wait_for(lock, kWatchPeriod);
    } else {
      shared->wake.wait(lock);
    }
  }
  lock.unlock();
  playback.Close();
  lock.lock();
  shared->finished = true;
  shared->finished_changed.notify_all();
}

}  // namespace

AlarmPlayer::AlarmPlayer(SoundFileOpener open_file)
    : shared_(std::make_shared<Shared>(std::move(open_file))) {}

AlarmPlayer::~AlarmPlayer() {
  Shutdown();
}

void AlarmPlayer::Init() {
  const std::lock_guard lock(shared_->mutex);
  shared_->initialised = !shared_->quit;
}

bool AlarmPlayer::Start(const std::u16string& path) {
  // File names on this system are UTF-8 bytes; an embedded NUL would name another file. A name
  // that names no file rings the tone at once; any other is opened on the player's side.
  const std::optional<std::string> file_name = ToUtf8(path);
  const bool nameable =
      file_name && !file_name->empty() && file_name->find('\0') == std::string::npos;

  Shared& shared = *shared_;
  const std::lock_guard lock(shared.mutex);
  if (!shared.initialised) {
    return false;
  }
  ++shared.request;
  shared.ring = true;
  shared.path = nameable ? *file_name : std::string();
  shared.BeginStart(Stage::kQueued);
  if (!shared.thread.joinable()) {
    shared.thread = std::thread([shared = shared_] { Serve(shared); });
  }
  shared.wake.notify_all();
  return true;
}

PlayerStatus AlarmPlayer::Status() const {
  const std::lock_guard lock(shared_->mutex);
  const bool late = Clock::now() > shared_->deadline;
  switch (shared_->stage) {
    case Stage::kIdle:
      return PlayerStatus::kSilent;
    case Stage::kQueued:
    case Stage::kOpeningDevice:
      return late ? PlayerStatus::kNoDevice : PlayerStatus::kStarting;
    // The player's thread gives up on the file by itself at the deadline and rings the tone.
    case Stage::kCheckingFile:
      return PlayerStatus::kStarting;
    // A decoder stuck in the file holds the player's thread: no tone can come.
    case Stage::kLoadingFile:
      return late ? PlayerStatus::kUnplayableFile : PlayerStatus::kStarting;
    case Stage::kPlaying:
      return PlayerStatus::kPlaying;
    case Stage::kPlayingTone:
      return PlayerStatus::kPlayingTone;
    case Stage::kUnplayableFile:
      return PlayerStatus::kUnplayableFile;
    case Stage::kNoDevice:
      return PlayerStatus::kNoDevice;
  }
  return PlayerStatus::kSilent;
}

void AlarmPlayer::Stop() {
  const std::lock_guard lock(shared_->mutex);
  ++shared_->request;
  shared_->ring = false;
  shared_->path.clear();
  shared_->stage = Stage::kIdle;
  shared_->wake.notify_all();
}

void AlarmPlayer::Shutdown() {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  shared.initialised = false;
  shared.quit = true;
  ++shared.request;
  shared.ring = false;
  shared.path.clear();
  shared.stage = Stage::kIdle;
  shared.wake.notify_all();
  if (!shared.thread.joinable()) {
    return;
  }
  const bool finished =
      shared.finished_changed.wait_for(lock, kShutdownWait, [&] { return shared.finished; });
  lock.unlock();
  if (finished) {
    shared.thread.join();
  } else {
    shared.thread.detach();
  }
}

}  // namespace tockwell
