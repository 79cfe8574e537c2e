#include "app/win32/program_devices.h"
#include "clock/output_devices.h"

namespace tockwell {

std::unique_ptr<HourVoice> OpenProgramVoice() {
  return OpenSpeechServiceVoice();
}

std::unique_ptr<AlarmSound> OpenProgramSound() {
  return OpenAlarmPlayer();
}

}  // namespace tockwell
