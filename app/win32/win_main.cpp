#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <exception>
#include <string>

#include "app/win32/console_text.h"
#include "app/win32/program_arguments_win32.h"
#include "app/win32/program_devices.h"
#include "app/win32/single_instance_win32.h"
#include "core/alarm_settings.h"
#include "core/local_time.h"
#include "core/translation.h"
#include "platform/languages/program_catalogs.h"
#include "platform/store/registry_store.h"
#include "platform/system/alarm_task.h"
#include "platform/system/process_start.h"
#include "platform/system/system_requests.h"
#include "platform/system/task_scheduler.h"
#include "res/version_texts.h"
#include "ui/win32/error_box_win32.h"
#include "ui/win32/mfc_tockwell_dlg_win32.h"
#include "ui/win32/wide_text.h"

namespace {

// The file picker's shell folders want COM on this thread; the voice and the Task Scheduler are
// reached from threads of their own, each in an apartment of its own.
class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (entered_) {
      CoUninitialize();
    }
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool entered_;
};

// The uninstaller's last call for the user who removes the program: the Task Scheduler's task
// would otherwise start a program that is gone, and the Run value name it at each log-in.
int RemoveSystemRequests() {
  const ComApartment com;
  // Waited for, however long the Task Scheduler takes: there is no window to hold up here, where
  // the clock's own wake timer gives a service that does not answer up at its close.
  if (const std::wstring user = tockwell::CurrentUserSid(); !user.empty()) {
    tockwell::DeleteTask(tockwell::AlarmTask(L"", user).name());
  }
  try {
    if (const auto login_start = tockwell::OpenSystemLoginStart()) {
      login_start->Disable();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "MFCTockwell: %s\n", error.what());
    return 1;
  }
  return 0;
}

// The help or the version: on the console of whoever started the program from one, in a box for
// whoever started it otherwise (the Run box, a shortcut that carries the option).
int ShowCommandLineText(const std::u16string& text) {
  if (!tockwell::WriteToConsole(text, tockwell::ConsoleStream::kOutput)) {
    MessageBoxW(nullptr, tockwell::ToWide(text).c_str(), tockwell::kApplicationName,
                MB_OK | MB_ICONINFORMATION);
  }
  return 0;
}

}  // namespace

// Of the command line only the help, the version, the Task Scheduler's start for the alarm and
// the uninstaller's switch are read; any other start is a start, whatever it carries.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before any window, box or thread that reads it.
  tockwell::SetProcessTranslator(tockwell::UserTranslator());
  const tockwell::ProgramArguments arguments = tockwell::ReadProgramArguments(GetCommandLineW());
  switch (arguments.request) {
    case tockwell::ProgramArguments::Request::kPrintHelp:
      return ShowCommandLineText(tockwell::ProgramHelp(tockwell::CommandLine::kWindows));
    case tockwell::ProgramArguments::Request::kPrintVersion:
      return ShowCommandLineText(tockwell::ProgramVersion(TOCKWELL_VERSION));
    default:
      break;
  }
  // Said where a console can show it, and never in a box: the Task Scheduler's start comes at
  // night, and the clock starts all the same.
  for (const std::string& refused : arguments.refused_instants) {
    tockwell::WriteToConsole(tockwell::RefusedInstantMessage(refused),
                             tockwell::ConsoleStream::kError);
  }
  if (arguments.remove_system_requests) {
    return RemoveSystemRequests();
  }
  // Held until the clock has closed and saved, so that a start during the save waits for it.
  tockwell::SingleInstance instance;
  // A start for the alarm beside a running clock shows nothing: that clock rings it, and a window
  // raised at night would only startle. A clock that does not answer gets one beside it.
  if (instance.role() == tockwell::SingleInstance::Role::kSecond &&
      instance.ReachFirst(arguments.started_for_alarm
                              ? tockwell::SessionClockRequest::kStayAsItIs
                              : tockwell::SessionClockRequest::kComeForward)) {
    return 0;
  }
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES | ICC_DATE_CLASSES;
  InitCommonControlsEx(&controls);
  const ComApartment com;
  try {
    tockwell::RegistryStore store;
    tockwell::SystemCalendar calendar;
    tockwell::EnsureStoredDefaults(store);
    tockwell::CMFCTockwellDlg window(
        tockwell::ClockServices{.store = store,
                                .calendar = calendar,
                                .open_voice = tockwell::OpenProgramVoice,
                                .open_sound = tockwell::OpenProgramSound,
                                .open_wake_timer = tockwell::OpenSystemWakeTimer,
                                .open_awake_hold = tockwell::OpenSystemAwakeHold,
                                .open_login_start = tockwell::OpenSystemLoginStart,
                                .open_output_loudness = tockwell::OpenSystemOutputLoudness,
                                .process_started = tockwell::ProcessStartInstant(),
                                .started_for = arguments.started_for});
    window.DoModal();
    return 0;
  } catch (...) {
    tockwell::ReportCurrentException(nullptr);
    return 1;
  }
}
