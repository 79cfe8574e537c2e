#pragma once

#include <memory>

#include "clock/awake_hold.h"
#include "clock/login_start.h"
#include "clock/output_loudness.h"
#include "clock/wake_timer.h"

namespace tockwell {

// This platform's requests to the system (one .cpp file per platform, chosen in CMake). Each
// returns at once and may give null where the system offers no such thing.
std::unique_ptr<WakeTimer> OpenSystemWakeTimer();
std::unique_ptr<AwakeHold> OpenSystemAwakeHold();
std::unique_ptr<LoginStart> OpenSystemLoginStart();
std::unique_ptr<OutputLoudness> OpenSystemOutputLoudness();

}  // namespace tockwell
