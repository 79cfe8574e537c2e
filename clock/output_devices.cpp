#include "output_devices.h"

#include <utility>

#include "alarm_player.h"
#include "tockwell_error.h"
#include "voice_announcer.h"

namespace tockwell {
namespace {

class AnnouncerVoice final : public HourVoice {
 public:
  void Speak(const std::u16string& text) override { announcer_.Speak(text); }

 private:
  VoiceAnnouncer announcer_;
};

class UnavailableVoice final : public HourVoice {
 public:
  explicit UnavailableVoice(TockwellError why) : why_(std::move(why)) {}
  void Speak(const std::u16string&) override { throw why_; }

 private:
  TockwellError why_;
};

class PlayerSound final : public AlarmSound {
 public:
  PlayerSound() { player_.Init(); }
  ~PlayerSound() override { player_.Shutdown(); }
  PlayerSound(const PlayerSound&) = delete;
  PlayerSound& operator=(const PlayerSound&) = delete;

  bool Start(const std::u16string& path) override { return player_.Start(path); }
  void Stop() override { player_.Stop(); }

 private:
  AlarmPlayer player_;
};

}  // namespace

std::unique_ptr<HourVoice> OpenSpeechServiceVoice() {
  try {
    return std::make_unique<AnnouncerVoice>();
  } catch (const TockwellError& error) {
    return std::make_unique<UnavailableVoice>(error);
  }
}

std::unique_ptr<AlarmSound> OpenAlarmPlayer() {
  return std::make_unique<PlayerSound>();
}

}  // namespace tockwell
