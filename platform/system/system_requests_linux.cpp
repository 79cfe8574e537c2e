/*
 * Builds the Linux objects behind the system requests. The wake timer and the log-in start must
 * know which program to start, so they come back null when its path is empty.
 */
#include "platform/system/autostart_login_start.h"
#include "platform/system/pulse_output_control.h"
#include "platform/system/running_program.h"
#include "platform/system/screen_saver_hold.h"
#include "platform/system/service_manager_wake_timer.h"
#include "platform/system/system_requests.h"
#include "platform/system/threaded_output_loudness.h"

namespace tockwell {

std::unique_ptr<WakeTimer> OpenSystemWakeTimer() {
  std::filesystem::path program = RunningProgramPath();
  if (program.empty()) {
    return nullptr;
  }
  // Construction only begins the search for the session bus; a missing bus shows later as a
  // refused report, not as null here.
  return std::make_unique<ServiceManagerWakeTimer>(std::move(program));
}

std::unique_ptr<AwakeHold> OpenSystemAwakeHold() {
  return std::make_unique<ScreenSaverHold>();
}

std::unique_ptr<LoginStart> OpenSystemLoginStart() {
  std::filesystem::path program = RunningProgramPath();
  if (program.empty()) {
    return nullptr;
  }
  return std::make_unique<AutostartLoginStart>(std::move(program));
}

std::unique_ptr<OutputLoudness> OpenSystemOutputLoudness() {
  return std::make_unique<ThreadedOutputLoudness>([] { return ConnectPulseOutput(); });
}

}  // namespace tockwell
