#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "alarm_player.h"
#include "decoder_choice.h"
#include "mixer_library.h"
#include "sound_file.h"
#include "text.h"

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
  kCheckingFile,
  kOpeningDevice,
  kLoadingFile,
  kPlaying,
  kUnplayableFile,
  kNoDevice,
};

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

struct RWopsDeleter {
  const MixerLibrary* library = nullptr;
  void operator()(SDL_RWops* stream) const noexcept { library->RWclose(stream); }
};
using Stream = std::unique_ptr<SDL_RWops, RWopsDeleter>;

void RecordMix(void* last_mix, Uint8*, int) {
  static_cast<std::atomic<Clock::rep>*>(last_mix)->store(Clock::now().time_since_epoch().count());
}

}  // namespace

// What the caller and the player's thread share. The thread holds it too, so that a thread left
// behind by Shutdown never outlives it.
struct AlarmPlayer::Shared {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished_changed;
  // Every Start and Stop is a new request; the thread serves the latest one.
  std::uint64_t request = 0;
  std::string path;  // empty: silence
  Stage stage = Stage::kIdle;
  Clock::time_point deadline;
  bool initialised = false;
  bool quit = false;
  bool finished = false;
  std::thread thread;
  std::atomic<Clock::rep> last_mix{0};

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
};

namespace {

// The sound that rings: the audio driver, the device with its mixing thread, and the music,
// torn down in reverse order. Lives on the player's thread only.
class Playback {
 public:
  Playback() = default;
  ~Playback() { Close(); }
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

  bool open() const { return static_cast<bool>(music_); }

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

  // Plays the file in a loop: kPlaying, or the failure with nothing held.
  template <typename Shared>
  Stage Open(const std::string& path, Shared& shared, std::uint64_t request) {
    Stage reached = TryOpen(path, shared, request);
    if (reached != Stage::kPlaying) {
      Close();
    }
    return reached;
  }

  void Close() {
    const std::lock_guard lock(LibraryLock());
    music_.reset();
    device_.Reset();
    audio_system_.Reset();
  }

 private:
  template <typename Shared>
  Stage TryOpen(const std::string& path, Shared& shared, std::uint64_t request) {
    std::optional<SoundFile> sound = OpenRegularFile(path);
    if (!sound) {
      return Stage::kUnplayableFile;
    }
    std::string head(kHeadBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), sound->file.get()));
    const DecoderChoice decoder = ChooseDecoder(path, head);
    if ((!decoder.streamed && sound->size > kWholeFileDecoderLimit) ||
        std::fseek(sound->file.get(), 0, SEEK_SET) != 0) {
      return Stage::kUnplayableFile;
    }

    shared.Publish(request, Stage::kOpeningDevice);
    const std::lock_guard lock(LibraryLock());
    const MixerLibrary* library = LoadMixerLibrary();
    if (library == nullptr) {
      return Stage::kNoDevice;
    }
    library_ = library;
    // Otherwise SDL installs its own SIGINT/SIGTERM handlers and the program ignores them.
    library->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    library->SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tockwell");
    // The driver is chosen afresh at each start, so a sound server that came up after the clock
    // is found.
    if (library->InitSubSystem(SDL_INIT_AUDIO) != 0) {
      return Stage::kNoDevice;
    }
    audio_system_ = SetUp(library, &QuitAudioSystem);
    if (library->OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0) {
      return Stage::kNoDevice;
    }
    device_ = SetUp(library, &CloseAudioDevice);
    library->AllocateChannels(kMixerChannels);

    shared.Publish(request, Stage::kLoadingFile);
    // The library reads the very file that was checked, not whatever the name points to now.
    Stream stream(library->RWFromFP(sound->file.get(), SDL_TRUE), RWopsDeleter{library});
    if (!stream) {
      return Stage::kUnplayableFile;
    }
    sound->file.release();
    // The library closes the stream itself, whether the load succeeds or not.
    music_ = Music(library->LoadMUSType_RW(
                       stream.release(), static_cast<Mix_MusicType>(MixerType(decoder.format)), 1),
                   MusicDeleter{library});
    if (!music_) {
      return Stage::kUnplayableFile;
    }
    shared.last_mix.store(Clock::now().time_since_epoch().count());
    library->SetPostMix(&RecordMix, &shared.last_mix);
    if (library->PlayMusic(music_.get(), -1) != 0 || library->PlayingMusic() == 0) {
      return Stage::kUnplayableFile;
    }
    return Stage::kPlaying;
  }

  const MixerLibrary* library_ = nullptr;
  SetUp audio_system_;
  SetUp device_;
  Music music_;
};

}  // namespace

namespace {

template <typename Shared>
void Serve(const std::shared_ptr<Shared>& shared) {
  Playback playback;
  std::uint64_t served = 0;
  std::string path;
  // Once the sound of the current request has been heard, a lost stream is opened again until
  // the request ends.
  bool heard = false;
  Clock::time_point retry_at;

  const auto attempt = [&] {
    const Stage reached = playback.Open(path, *shared, served);
    heard = heard || reached == Stage::kPlaying;
    retry_at = Clock::now() + kRestartRetryPeriod;
    shared->Publish(served, reached);
  };

  std::unique_lock lock(shared->mutex);
  while (!shared->quit) {
    if (shared->request != served) {
      served = shared->request;
      path = shared->path;
      heard = false;
      lock.unlock();
      playback.Close();
      if (!path.empty()) {
        attempt();
      }
      lock.lock();
    } else if (playback.Lost(*shared)) {
      // The file played: a restart that does not get through blames the device.
      shared->BeginStart(Stage::kOpeningDevice);
      lock.unlock();
      playback.Close();
      attempt();
      lock.lock();
    } else if (heard && IsFailure(shared->stage) && Clock::now() >= retry_at) {
      lock.unlock();
      attempt();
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

AlarmPlayer::AlarmPlayer() : shared_(std::make_shared<Shared>()) {}

AlarmPlayer::~AlarmPlayer() {
  Shutdown();
}

void AlarmPlayer::Init() {
  const std::lock_guard lock(shared_->mutex);
  shared_->initialised = !shared_->quit;
}

bool AlarmPlayer::Start(const std::u16string& path) {
  // File names on this system are UTF-8 bytes; an embedded NUL would name another file.
  const std::optional<std::string> file_name = ToUtf8(path);
  const bool nameable =
      file_name && !file_name->empty() && file_name->find('\0') == std::string::npos;
  // Only the check that cannot wait runs here: the file is read on the player's thread.
  const bool regular = nameable && OpenRegularFile(*file_name).has_value();

  Shared& shared = *shared_;
  const std::lock_guard lock(shared.mutex);
  if (!shared.initialised) {
    return false;
  }
  ++shared.request;
  if (!regular) {
    shared.path.clear();
    shared.stage = Stage::kIdle;
    shared.wake.notify_all();
    return false;
  }
  shared.path = *file_name;
  shared.BeginStart(Stage::kCheckingFile);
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
    case Stage::kCheckingFile:
    case Stage::kLoadingFile:
      return late ? PlayerStatus::kUnplayableFile : PlayerStatus::kStarting;
    case Stage::kOpeningDevice:
      return late ? PlayerStatus::kNoDevice : PlayerStatus::kStarting;
    case Stage::kPlaying:
      return PlayerStatus::kPlaying;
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
