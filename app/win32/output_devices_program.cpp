#include "output_devices.h"
#include "program_devices.h"

namespace tockwell {

std::unique_ptr<HourVoice> OpenProgramVoice() {
  return OpenSpeechServiceVoice();
}

std::unique_ptr<AlarmSound> OpenProgramSound() {
  return OpenAlarmPlayer();
}

}  // namespace tockwell
