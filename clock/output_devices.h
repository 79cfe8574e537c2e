#pragma once

#include <memory>

#include "alarm_sound.h"
#include "hour_voice.h"

namespace tockwell {

// The desktop's speech service. When it cannot be reached the voice that comes back is silent
// and raises the connection error on every Speak, so the user learns why the hour went unsaid
// only when one is due, and not at all with speech switched off.
std::unique_ptr<HourVoice> OpenSpeechServiceVoice();

// The sound library, set up; a failed set-up leaves every Start returning false.
std::unique_ptr<AlarmSound> OpenAlarmPlayer();

}  // namespace tockwell
