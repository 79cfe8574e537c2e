#pragma once

#include "clock/alarm_sound.h"
#include "clock/hour_voice.h"

namespace tockwell {

// The voice and the sound that this build of the program has.
std::unique_ptr<HourVoice> OpenProgramVoice();
std::unique_ptr<AlarmSound> OpenProgramSound();

}  // namespace tockwell
