#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "clock/alarm_sound.h"
#include "clock/awake_hold.h"
#include "clock/hour_voice.h"
#include "clock/login_start.h"
#include "clock/output_loudness.h"
#include "clock/wake_timer.h"
#include "core/local_time.h"
#include "core/settings_store.h"
#include "core/system_start.h"

namespace tockwell {

using WallClock = std::function<std::chrono::system_clock::time_point()>;
using Sleeper = std::function<void(std::uint32_t milliseconds)>;

void SleepFor(std::uint32_t milliseconds);

// The outside world as the clock sees it. The program passes the real ones (output_devices.h);
// tests pass a store in memory, a clock they move, and a voice and a sound they can break.
struct ClockServices {
  SettingsStore& store;
  const LocalCalendar& calendar;
  HourVoiceFactory open_voice;
  AlarmSoundFactory open_sound;
  WallClock wall_clock = [] { return std::chrono::system_clock::now(); };
  Sleeper pause = SleepFor;
  // Requests to the system; a factory left empty, or one that gives null, means the system
  // offers no such thing and the clock does without it.
  WakeTimerFactory open_wake_timer = nullptr;
  AwakeHoldFactory open_awake_hold = nullptr;
  LoginStartFactory open_login_start = nullptr;
  OutputLoudnessFactory open_output_loudness = nullptr;
  // When this process started: seconds before the first tick are unseen, and an alarm among them
  // rings late.
  std::optional<TimePoint> process_started = std::nullopt;
  // When the system started this clock for a ring: which ring, and its instant.
  std::optional<SystemStart> started_for = std::nullopt;
};

}  // namespace tockwell
