#include <utility>

#include "app/win32/program_devices.h"
#include "core/tockwell_error.h"
#include "core/translation.h"
#include "outputs/voice_announcer.h"

namespace tockwell {
namespace {

class AnnouncerVoice final : public HourVoice {
 public:
  AnnouncerVoice() : announcer_(ProcessTranslator().languages()) {}
  void Speak(const std::u16string& text) override { announcer_.Speak(text); }
  std::string Language() const override { return announcer_.language(); }

 private:
  VoiceAnnouncer announcer_;
};

// Raises the reason the voice could not be had at each hour it should speak.
class UnavailableVoice final : public HourVoice {
 public:
  explicit UnavailableVoice(TockwellError why) : why_(std::move(why)) {}
  void Speak(const std::u16string&) override { throw why_; }

 private:
  TockwellError why_;
};

// A build without a sound library: every alarm fails to start, so the user is told at once
// rather than missing it in silence.
class NoSound final : public AlarmSound {
 public:
  bool Start(const std::u16string&) override { return false; }
  void SetVolume(double) override {}
  void Stop() override {}
  SoundStatus Status() override { return SoundStatus::kSilent; }
};

}  // namespace

std::unique_ptr<HourVoice> OpenProgramVoice() {
  try {
    return std::make_unique<AnnouncerVoice>();
  } catch (const TockwellError& error) {
    return std::make_unique<UnavailableVoice>(error);
  }
}

std::unique_ptr<AlarmSound> OpenProgramSound() {
  return std::make_unique<NoSound>();
}

}  // namespace tockwell
