#include "output_devices.h"

#include <chrono>
#include <utility>

#include "alarm_player.h"
#include "queued_voice.h"
#include "tockwell_error.h"
#include "voice_announcer.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;

// A speech service stuck at exit is not waited for longer than this.
constexpr auto kVoiceShutdownWait = 1000ms;

class AnnouncerVoice final : public HourVoice {
 public:
  void Speak(const std::u16string& text) override { announcer_.Speak(text); }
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
  return SoundStatus::kSilent;
}

class PlayerSound final : public AlarmSound {
 public:
  PlayerSound() { player_.Init(); }
  ~PlayerSound() override { player_.Shutdown(); }
  PlayerSound(const PlayerSound&) = delete;
  PlayerSound& operator=(const PlayerSound&) = delete;

  bool Start(const std::u16string& path) override { return player_.Start(path); }
  void Stop() override { player_.Stop(); }
  SoundStatus Status() override { return SoundStatusOf(player_.Status()); }

 private:
  AlarmPlayer player_;
};

}  // namespace

std::unique_ptr<HourVoice> OpenSpeechServiceVoice() {
  return std::make_unique<QueuedVoice>([] { return std::make_unique<AnnouncerVoice>(); },
                                       kVoiceShutdownWait);
}

std::unique_ptr<AlarmSound> OpenAlarmPlayer() {
  return std::make_unique<PlayerSound>();
}

}  // namespace tockwell
