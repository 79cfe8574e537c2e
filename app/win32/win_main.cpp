#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "alarm_settings.h"
#include "error_box.h"
#include "local_time.h"
#include "mfc_tockwell_dlg.h"
#include "program_devices.h"
#include "registry_store.h"
#include "single_instance.h"
#include "system_requests.h"

namespace {

// The file picker's shell folders want COM on this thread; the voice enters the same
// apartment again and leaves it balanced.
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

}  // namespace

// The command line is not read: a start is a start, whatever it carries.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Held until the clock has closed and saved, so that a start during the save waits for it.
  tockwell::SingleInstance instance;
  if (instance.role() == tockwell::SingleInstance::Role::kSecond && instance.ActivateFirst()) {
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
                                .open_login_start = tockwell::OpenSystemLoginStart});
    window.DoModal();
    return 0;
  } catch (...) {
    tockwell::ReportCurrentException(nullptr);
    return 1;
  }
}
