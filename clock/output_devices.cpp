/*
 * Adapts the speech announcer and the alarm player to the HourVoice and AlarmSound interfaces that
 * the clock works with. The announcer sits behind a QueuedVoice, so connecting and speaking happen
 * on that voice's thread. The player is called directly, on the caller's thread, and its status is
 * translated one for one.
 */
#include "clock/output_devices.h"

#include <chrono>
#include <utility>

#include "clock/queued_voice.h"
#include "core/tockwell_error.h"
#include "core/translation.h"
#include "outputs/alarm_player.h"
#include "outputs/voice_announcer.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;

// A speech service stuck at exit is not waited for longer than this.
constexpr auto kVoiceShutdownWait = 1000ms;

class AnnouncerVoice final : public HourVoice {
 public:
  explicit AnnouncerVoice(const std::vector<std::string>& languages) : announcer_(languages) {}
  void Speak(const std::u16string& text) override { announcer_.Speak(text); }
  std::string Language() const override { return announcer_.language(); }
  // Nothing is kept here: a TockwellError leaves through Speak, and QueuedVoice catches it and
  // stores its text.
  std::optional<std::u16string> TakeFailure() override { return std::nullopt; }

 private:
  VoiceAnnouncer announcer_;
};

SoundStatus SoundStatusOf(PlayerStatus status) {
  switch (status) {
    case PlayerStatus::kSilent:
      return SoundStatus::kSilent;
    case PlayerStatus::kStarting:
      return SoundStatus::kStarting;
    case PlayerStatus::kPlaying:
      return SoundStatus::kPlaying;
    case PlayerStatus::kPlayingTone:
      return SoundStatus::kPlayingTone;
    case PlayerStatus::kUnplayableFile:
      return SoundStatus::kUnplayableFile;
    case PlayerStatus::kNoDevice:
      return SoundStatus::kNoDevice;
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // about an enumerator left out.
  return SoundStatus::kSilent;
}

class PlayerSound final : public AlarmSound {
 public:
  PlayerSound() { player_.Init(); }
  // The destructor's body runs before members are destroyed, so the player is shut down while it
  // still exists.
  ~PlayerSound() override { player_.Shutdown(); }
  PlayerSound(const PlayerSound&) = delete;
  PlayerSound& operator=(const PlayerSound&) = delete;

  bool Start(const std::u16string& path) override { return player_.Start(path); }
  void SetVolume(double level) override { player_.SetVolume(level); }
  void Stop() override { player_.Stop(); }
  SoundStatus Status() override { return SoundStatusOf(player_.Status()); }

 private:
  AlarmPlayer player_;
};

}  // namespace

std::unique_ptr<HourVoice> OpenSpeechServiceVoice() {
  // The process's languages are set before any voice opens, and stay.
  return std::make_unique<QueuedVoice>(
      [languages = ProcessTranslator().languages()] {
        // Runs on the voice's thread, again at each reconnection, and reads the lambda's own copy
        // of the languages.
        return std::make_unique<AnnouncerVoice>(languages);
      },
      kVoiceShutdownWait);
}

std::unique_ptr<AlarmSound> OpenAlarmPlayer() {
  return std::make_unique<PlayerSound>();
}

}  // namespace tockwell
