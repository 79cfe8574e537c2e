#pragma once

#include <memory>

#include "clock/alarm_sound.h"
#include "clock/hour_voice.h"

namespace tockwell {

// The desktop's speech service, reached from a thread of the voice's own: the connection is made
// in the background, with a voice for the process's languages, and a service that cannot be
// reached (or stops answering) is tried again at each text. Its error comes back through
// TakeFailure, so the user learns why the hour went unsaid only when one is due, and not at all
// with speech switched off.
std::unique_ptr<HourVoice> OpenSpeechServiceVoice();

// The sound library's player: files open on its own thread, and the library is loaded at the
// first Start.
std::unique_ptr<AlarmSound> OpenAlarmPlayer();

}  // namespace tockwell
