#include "app/linux/mfc_tockwell_app.h"

#include <locale.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <utility>

#ifdef __WXGTK__
#include <glib.h>
#endif

#include <glib.h>
#include <wx/log.h>
#include <wx/uilocale.h>
#include <wx/wxcrt.h>

#include "app/linux/single_instance_dbus.h"
#include "app/linux/termination_signals.h"
#include "clock/output_devices.h"
#include "core/alarm_settings.h"
#include "core/local_time.h"
#include "platform/store/sqlite_store.h"
#include "platform/system/process_start.h"
#include "platform/system/system_requests.h"
#include "ui/wx/error_box.h"
#include "ui/wx/mfc_tockwell_dlg.h"
#include "ui/wx/toolkit_preload.h"

namespace tockwell {
namespace {

// The one name by which a desktop knows the clock: its menu entry (.desktop file), its icon,
// its metainfo, its name on the session bus and its windows.
constexpr const char* kApplicationId = "org.quillon.Tockwell";

// The user's locale, as GTK programs take it (wxWidgets keeps GTK from setting it), so that the
// toolkit's own parts, such as the file picker's places, columns and dates, follow the user's
// language. Numbers are parsed and printed as in C whatever the locale. The clock's own times
// are its own digits, and the time picker takes its format from wxWidgets' C locale, not from
// LC_TIME.
void TakeUserLocale() {
  wxSetlocale(LC_ALL, "");
  wxSetlocale(LC_NUMERIC, "C");
}

// Long enough for the window's first picture, on a loaded machine too.
constexpr guint kStartUpOverMs = 2000;

// A failed toolkit check is a bug to report on stderr, not a box that a user cannot answer.
void PrintAssertion(const wxString& file, int line, const wxString& function,
                    const wxString& condition, const wxString& message) {
  std::fprintf(stderr, "MFCTockwell: %s:%d %s: %s %s\n", file.utf8_str().data(), line,
               function.utf8_str().data(), condition.utf8_str().data(), message.utf8_str().data());
}

}  // namespace

CMFCTockwellApp::CMFCTockwellApp(ProgramArguments arguments)
    : dialogs_([this] {
        // A later dialog may come up at the same address, so the mark goes with every close.
        cancelling_ = nullptr;
        if (terminating_) {
          CallAfter(&CMFCTockwellApp::ContinueTermination);
        }
      }),
      arguments_(std::move(arguments)) {
#ifdef __WXGTK__
  // The clock draws nothing with OpenGL, yet GDK's probe for it at start loads the whole GL
  // stack: a tenth of a second before the window shows and 11 MB of private memory for as long
  // as the clock runs. Read when the toolkit starts, after this; a user's own choice stands.
  ::setenv("GDK_GL", "disable", 0);
  // The desktop finds a window's menu entry and icon by the application id: GTK gives GLib's
  // program name as the Wayland app_id and the X11 instance (the class is set in OnInit). Set
  // before the toolkit starts, which would take the name from argv[0].
  g_set_prgname(kApplicationId);
  g_set_application_name(kApplicationName);
#endif
  // Before the toolkit starts, and before any thread that could read the locale.
  TakeUserLocale();
  // Before the toolkit starts and takes it.
  launch_token_ = TakeLaunchToken();
  Bind(wxEVT_QUERY_END_SESSION, &CMFCTockwellApp::OnEndSession, this);
  Bind(wxEVT_END_SESSION, &CMFCTockwellApp::OnEndSession, this);
}

bool CMFCTockwellApp::OnInit() {
  SetAppName(kApplicationName);
  // wxGTK gives each window it makes the display name as its X11 class (gdk_set_program_class).
  // Nothing the clock shows carries that name: its boxes have a caption of their own.
  SetAppDisplayName(kApplicationId);
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(PrintAssertion);
  dialogs_.Register();
  return true;
}

int CMFCTockwellApp::OnRun() {
  try {
    // Begun once the toolkit has started, never beside its start: a thread of GLib's or
    // fontconfig's that reads the environment while GTK sets up the process's environment and
    // locale can crash it, so neither may change from here on. The fonts are read and the bus
    // answers while the theme is read.
    // GLib keeps a finished task's thread for 15 s in case another task comes; the bus is
    // connected on one at the start, and nothing else here runs tasks while the clock waits.
    g_thread_pool_set_max_unused_threads(0);
    StartReadingFonts();
    ClaimSingleInstance();
    LoadDesktopTheme();
    if (instance_->role() == SingleInstance::Role::kSecond) {
      FinishReadingFonts();
      // The running clock rings the alarm itself; raising it at night would only startle.
      if (arguments_.started_for_alarm) {
        return 0;
      }
      return instance_->ActivateFirst(launch_token_) ? 0 : 1;
    }
    SqliteStore store(DefaultRegistryPath());
    SystemCalendar calendar;
    EnsureStoredDefaults(store);
    // Outlives the window, whose destruction saves: a second signal then must not kill the
    // process halfway through the save.
    const TerminationSignals signals([this] { RequestTermination(); });
    CMFCTockwellDlg window(ClockServices{.store = store,
                                         .calendar = calendar,
                                         .open_voice = OpenSpeechServiceVoice,
                                         .open_sound = OpenAlarmPlayer,
                                         .open_wake_timer = OpenSystemWakeTimer,
                                         .open_awake_hold = OpenSystemAwakeHold,
                                         .open_login_start = OpenSystemLoginStart,
                                         .open_output_loudness = OpenSystemOutputLoudness,
                                         .process_started = ProcessStartInstant(),
                                         .started_for = arguments_.started_for});
    main_window_ = &window;
    SetTopWindow(&window);
    // The start frees most of what it takes (the fonts' lookups, the theme, the first picture),
    // and malloc keeps the freed pages in the heap unless told: 0.4 MB of it.
    g_timeout_add_once(
        kStartUpOverMs, [](gpointer) { malloc_trim(0); }, nullptr);
    window.ShowModal();
    main_window_ = nullptr;
    SetTopWindow(nullptr);
    instance_.reset();
    return 0;
  } catch (...) {
    main_window_ = nullptr;
    instance_.reset();
    ReportCurrentException();
    return 1;
  }
}

void CMFCTockwellApp::ClaimSingleInstance() {
  instance_.emplace([this](const std::string& activation_token) {
    if (main_window_ != nullptr) {
      main_window_->BringToFront(activation_token);
    }
  });
}

// The first window asks for the layout direction, and wxWidgets finds it by building its table
// of every language it knows: 12 million instructions, 3 to 4 ms before the window shows. The
// C locale, which the clock runs in unless a catalog chose another, is left to right in that
// table; any other locale gets the toolkit's own answer.
wxLayoutDirection CMFCTockwellApp::GetLayoutDirection() const {
  const wxString locale = wxUILocale::GetCurrent().GetName();
  if (locale == "C" || locale == "POSIX" || locale.StartsWith("C.")) {
    return wxLayout_LeftToRight;
  }
  return wxApp::GetLayoutDirection();
}

bool CMFCTockwellApp::OnExceptionInMainLoop() {
  ReportCurrentException();
  return true;
}

void CMFCTockwellApp::RequestTermination() {
  terminating_ = true;
  // Before any box is closed: one that closes now was not read.
  if (main_window_ != nullptr) {
    main_window_->SessionEnds();
  }
  ContinueTermination();
}

void CMFCTockwellApp::ContinueTermination() {
  if (!terminating_) {
    return;
  }
  // After the window's run has ended, only a box shown while it saves can still be open.
  wxDialog* innermost = dialogs_.Innermost();
  if (innermost != nullptr && innermost != main_window_) {
    // Its closing calls back here for the next one out.
    if (innermost != cancelling_) {
      cancelling_ = innermost;
      CancelModalDialog(innermost);
    }
    return;
  }
  if (main_window_ != nullptr) {
    main_window_->RequestExit();
  }
}

void CMFCTockwellApp::OnEndSession(wxCloseEvent&) {
  RequestTermination();
}

}  // namespace tockwell
