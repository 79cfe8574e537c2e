#include "ui/win32/mfc_tockwell_dlg_win32.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "core/text.h"
#include "platform/system/session_clock.h"
#include "res/resource.h"
#include "ui/win32/about_dlg_win32.h"
#include "ui/win32/alarm_options_dlg_win32.h"
#include "ui/win32/dialog_procedure.h"
#include "ui/win32/dialog_texts.h"
#include "ui/win32/dots_per_inch.h"
#include "ui/win32/error_box_win32.h"
#include "ui/win32/settings_dlg_win32.h"
#include "ui/win32/text_fit.h"
#include "ui/win32/wide_text.h"

namespace tockwell {
namespace {

constexpr int kDisplayTenthsOfPoint = 400;
// Posted, so that it comes after the dialog manager has given the focus back on its own.
constexpr UINT kFocusStopSound = WM_APP + 1;
constexpr UINT kFocusBack = WM_APP + 2;

HICON LoadProgramIcon(int metric_width, int metric_height) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                       IMAGE_ICON, GetSystemMetrics(metric_width),
                                       GetSystemMetrics(metric_height), LR_DEFAULTCOLOR));
}

UINT Milliseconds(std::chrono::milliseconds delay) {
  return static_cast<UINT>(delay.count() > 0 ? delay.count() : USER_TIMER_MINIMUM);
}

}  // namespace

CMFCTockwellDlg::CMFCTockwellDlg(ClockServices services)
    : clock_(std::move(services), *this),
      big_icon_(LoadProgramIcon(SM_CXICON, SM_CYICON)),
      small_icon_(LoadProgramIcon(SM_CXSMICON, SM_CYSMICON)) {}

CMFCTockwellDlg::~CMFCTockwellDlg() = default;

INT_PTR CMFCTockwellDlg::DoModal() {
  return DialogBoxParamW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MFCTOCKWELL_DIALOG), nullptr,
      DialogProcedure<CMFCTockwellDlg, &CMFCTockwellDlg::window_, &CMFCTockwellDlg::HandleMessage>,
      reinterpret_cast<LPARAM>(this));
}

INT_PTR CMFCTockwellDlg::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == SessionClockMessage() && message != 0) {
    // A start for the alarm learns only that this clock runs: it rings the alarm itself.
    if (static_cast<SessionClockRequest>(wparam) == SessionClockRequest::kComeForward) {
      ComeForward();
    }
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, kClockAnswered);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;  // the focus goes to the first tab stop, "Settings"
    case WM_TIMER:
      if (wparam != kTickTimer) {
        return FALSE;
      }
      OnTimer();
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) {
        return FALSE;
      }
      // The user is back: the note has been read.
      tips_.HideNote();
      switch (LOWORD(wparam)) {
        case IDOK:
          OnSettingsClicked();
          return TRUE;
        case IDC_STOP_SOUND:
          OnStopSoundClicked();
          return TRUE;
        case IDCANCEL:
          EndDialog(window_, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_SYSCOMMAND:
      return OnSysCommand(wparam) ? TRUE : FALSE;
    case WM_INITMENUPOPUP:
      // The window menu, about to open: the system's list of programs started at log-in may
      // have changed elsewhere.
      if (HIWORD(lparam) != 0) {
        UpdateMenuEntries();
      }
      return FALSE;
    case WM_PAINT:
      if (!IsIconic(window_)) {
        return FALSE;
      }
      OnPaint();
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(big_icon_.get());
    case WM_QUERYENDSESSION:
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) {
        OnEndSession();
      }
      return TRUE;
    case WM_DESTROY:
      OnDestroy();
      return TRUE;
    case WM_DPICHANGED:
      OnDpiChanged(HIWORD(wparam), *reinterpret_cast<const RECT*>(lparam));
      return TRUE;
    case WM_MOVE:
      tips_.FollowDisplay();
      return FALSE;
    case WM_LBUTTONDOWN:
      tips_.HideNote();
      return FALSE;
    case WM_ENABLE:
      if (wparam && std::exchange(focus_stop_when_enabled_, false)) {
        PostMessageW(window_, kFocusStopSound, 0, 0);
      }
      return FALSE;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) {
        OnActivated();
      }
      return FALSE;
    case kFocusStopSound:
      if (clock_.tick_flags().ringing == 1) {
        FocusStopSound();
      }
      return TRUE;
    case kFocusBack:
      if (HWND back = std::exchange(focus_back_on_activation_, nullptr);
          back != nullptr && IsWindow(back) && GetFocus() == GetDlgItem(window_, IDC_STOP_SOUND)) {
        SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(back), TRUE);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

void CMFCTockwellDlg::OnInitDialog() {
  SetPropW(window_, kClockWindowProperty, window_);
  AddMenuEntries();
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_.get()));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_.get()));
  // The window takes its size before a box that the settings' load may show comes over it.
  ShowTemplateTexts(window_, IDD_MFCTOCKWELL_DIALOG);
  SetDisplayFont(DotsPerInchOf(window_));
  FitControlsToTexts(window_);
  tips_.Attach(window_, IDC_TIME_DISPLAY);
  clock_.Initialise();
  // The entries were added before the settings and the options were read: the snooze's length and
  // the ring that the skip entry names come from them.
  UpdateMenuEntries();
  // The first tick comes as soon as the window shows; each tick then arms the timer for just
  // after the next whole second.
  SetTimer(window_, kTickTimer, USER_TIMER_MINIMUM, nullptr);
}

void CMFCTockwellDlg::AddMenuEntries() {
  HMENU menu = GetSystemMenu(window_, FALSE);
  if (menu == nullptr) {
    return;
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  for (const WindowMenu::Entry& entry : clock_.menu().Entries()) {
    AppendMenuW(menu,
                MF_STRING | (entry.enabled ? MF_ENABLED : MF_GRAYED) |
                    (entry.checked.value_or(false) ? MF_CHECKED : MF_UNCHECKED),
                static_cast<UINT_PTR>(entry.id), ToWide(entry.label).c_str());
  }
}

// The texts too: the snooze's length and the ring that the skip entry names change.
void CMFCTockwellDlg::UpdateMenuEntries() {
  HMENU menu = window_ != nullptr ? GetSystemMenu(window_, FALSE) : nullptr;
  if (menu == nullptr) {
    return;
  }
  for (const WindowMenu::Entry& entry : clock_.menu().Entries()) {
    std::wstring text = ToWide(entry.label);
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_STRING | MIIM_STATE;
    item.dwTypeData = text.data();
    item.fState = (entry.enabled ? MFS_ENABLED : MFS_GRAYED) |
                  (entry.checked.value_or(false) ? MFS_CHECKED : MFS_UNCHECKED);
    SetMenuItemInfoW(menu, static_cast<UINT>(entry.id), FALSE, &item);
  }
}

// 40 points on the window's monitor: the pixel height nearest to its dots per inch times 40/72.
void CMFCTockwellDlg::SetDisplayFont(int dots_per_inch) {
  const int height = MulDiv(dots_per_inch, kDisplayTenthsOfPoint, 720);
  Font font(CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"Arial"));
  if (!font) {
    return;
  }
  // The display lets go of the old font before it is deleted.
  SendDlgItemMessageW(window_, IDC_TIME_DISPLAY, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()),
                      TRUE);
  display_font_ = std::move(font);
}

// Moved to a monitor of another scale: Windows has scaled the dialog's controls and suggests the
// window's new rectangle; only the display's own font is the window's to make again.
void CMFCTockwellDlg::OnDpiChanged(int dots_per_inch, const RECT& suggested) {
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  SetDisplayFont(dots_per_inch);
  // The texts were measured at the old scale, where a translation may have fitted by a pixel.
  FitControlsToTexts(window_);
  tips_.FollowDisplay();
}

// Armed again before the tick runs, so that a box the tick opens keeps the clock going: its
// modal loop dispatches this timer, and the tick inside it runs as any other.
void CMFCTockwellDlg::OnTimer() {
  SetTimer(window_, kTickTimer, Milliseconds(clock_.NextTickDelay()), nullptr);
  clock_.Tick();
}

void CMFCTockwellDlg::OnSettingsClicked() {
  CSettingsDlg dialog(clock_.settings(), clock_.calendar());
  if (dialog.DoModal(window_) == IDOK) {
    clock_.AcceptSettings(dialog.settings());
  }
}

void CMFCTockwellDlg::OnStopSoundClicked() {
  clock_.StopSound();
}

// The system keeps the command's low four bits.
bool CMFCTockwellDlg::OnSysCommand(WPARAM command) {
  return clock_.menu().Choose(static_cast<int>(command & 0xFFF0));
}

void CMFCTockwellDlg::OnPaint() {
  PAINTSTRUCT paint{};
  HDC context = BeginPaint(window_, &paint);
  SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  const int icon_width = GetSystemMetrics(SM_CXICON);
  const int icon_height = GetSystemMetrics(SM_CYICON);
  RECT client{};
  GetClientRect(window_, &client);
  const int x = (client.right - client.left - icon_width + 1) / 2;
  const int y = (client.bottom - client.top - icon_height + 1) / 2;
  DrawIcon(context, x, y, big_icon_.get());
  EndPaint(window_, &paint);
}

// Windows may end the process as soon as this returns, so the settings are saved here; the
// quit message then unwinds every modal loop, the boxes over this window first.
void CMFCTockwellDlg::OnEndSession() {
  session_ending_ = true;
  KillTimer(window_, kTickTimer);
  clock_.SessionEnds();
  clock_.Close();
  PostQuitMessage(0);
}

void CMFCTockwellDlg::OnDestroy() {
  tips_.Detach();
  RemovePropW(window_, kClockWindowProperty);
  KillTimer(window_, kTickTimer);
  // A failed save is reported in a box of its own: this window is on its way out.
  window_ = nullptr;
  clock_.Close();
  display_font_.reset();
}

void CMFCTockwellDlg::ShowTime(const std::u16string& text) {
  if (text == time_text_ || window_ == nullptr) {
    return;
  }
  time_text_ = text;
  SetDlgItemTextW(window_, IDC_TIME_DISPLAY, ToWide(time_text_).c_str());
}

void CMFCTockwellDlg::ShowError(const std::u16string& message) {
  ShowErrorBox(window_, ToWide(message));
}

// A ringing alarm is no use behind other windows or in the task bar: the window comes back and
// its task-bar button flashes until the sound stops.
void CMFCTockwellDlg::AlarmStarted() {
  tips_.HideNote();
  BringToFront();
  FLASHWINFO flash{sizeof(FLASHWINFO), window_, FLASHW_ALL | FLASHW_TIMER, 0, 0};
  FlashWindowEx(&flash);
  FocusStopSound();
}

void CMFCTockwellDlg::AlarmStopped() {
  // A note left for the user keeps the button flashing until the user comes.
  if (!tips_.NoteShown()) {
    FLASHWINFO flash{sizeof(FLASHWINFO), window_, FLASHW_STOP, 0, 0};
    FlashWindowEx(&flash);
  }
  FocusBackAfterRing();
}

// Through the dialog manager, which makes a focused push button the default one: Enter presses
// it. A box or dialog over the window has the keyboard meanwhile; the focus moves once it closes.
void CMFCTockwellDlg::FocusStopSound() {
  if (window_ == nullptr) {
    return;
  }
  HWND stop = GetDlgItem(window_, IDC_STOP_SOUND);
  if (!IsWindowEnabled(window_)) {
    focus_stop_when_enabled_ = true;
    return;
  }
  if (HWND focus = GetFocus(); focus != stop && focus != nullptr && IsChild(window_, focus)) {
    focus_before_ring_ = focus;
  }
  SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stop), TRUE);
}

// Only from "Stop sound": a focus the user moved during the ring stays where the user put it.
// In the background the window would come forward if its focus moved now, so it moves when the
// user comes back.
void CMFCTockwellDlg::FocusBackAfterRing() {
  focus_stop_when_enabled_ = false;
  HWND back = std::exchange(focus_before_ring_, nullptr);
  if (window_ == nullptr || back == nullptr || !IsWindow(back)) {
    return;
  }
  if (GetActiveWindow() != window_) {
    focus_back_on_activation_ = back;
  } else if (GetFocus() == GetDlgItem(window_, IDC_STOP_SOUND)) {
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(back), TRUE);
  }
}

void CMFCTockwellDlg::OnActivated() {
  if (focus_back_on_activation_ != nullptr) {
    PostMessageW(window_, kFocusBack, 0, 0);
  }
}

// The display's tooltip: when the alarm rings next, or why it does not.
void CMFCTockwellDlg::NextRingChanged(const std::u16string& description) {
  tips_.SetTip(ToWide(description));
}

// No box: it would wait over an empty room, and under it the clock's other boxes. The note is a
// balloon at the display that stays until the user closes it, clicks the window or a button, or
// the alarm rings again, and the task-bar button flashes until the window comes to the front.
void CMFCTockwellDlg::ShowUnanswered(const std::u16string& message) {
  if (window_ == nullptr) {
    return;
  }
  tips_.ShowNote(kApplicationName, ToWide(message));
  FLASHWINFO flash{sizeof(FLASHWINFO), window_, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
  FlashWindowEx(&flash);
}

void CMFCTockwellDlg::ShowCannotWake(const std::u16string& message) {
  MessageBoxW(window_, ToWide(message).c_str(), kApplicationName, MB_OK | MB_ICONWARNING);
}

// Told at a close the user made, once (the engine closes once). Never while the session ends:
// a box would hold up the log-out or the shutdown, which nothing may.
void CMFCTockwellDlg::ShowAlarmNotHeld(const std::u16string& message) {
  if (session_ending_) {
    return;
  }
  MessageBoxW(window_, ToWide(message).c_str(), kApplicationName, MB_OK | MB_ICONWARNING);
}

void CMFCTockwellDlg::ShowWarning(const std::u16string& message) {
  MessageBoxW(window_, ToWide(message).c_str(), kApplicationName, MB_OK | MB_ICONWARNING);
}

// The session is ending, and Windows may end the process the moment the window answers: a box
// would hold up the log-off. Standard error is what a program started from a console, or with
// its output sent somewhere, keeps.
void CMFCTockwellDlg::ShowFailureAtSessionEnd(const std::u16string& message) {
  std::fprintf(stderr, "MFCTockwell: %s\n", ToUtf8(message).value_or(std::string()).c_str());
  std::fflush(stderr);
}

// Windows shows no notice of a snooze: the window menu's entry and the next ring say it.
void CMFCTockwellDlg::SnoozeChanged(const std::optional<LocalTimeFields>&) {}

void CMFCTockwellDlg::ShowAbout() {
  CAboutDlg about;
  about.DoModal(window_);
}

void CMFCTockwellDlg::ShowAlarmOptions() {
  CAlarmOptionsDlg dialog(clock_.options());
  if (dialog.DoModal(window_) == IDOK) {
    clock_.AcceptOptions(dialog.options());
  }
}

void CMFCTockwellDlg::MenuChanged() {
  UpdateMenuEntries();
}

void CMFCTockwellDlg::ShowMissedAlarm(const std::u16string& message) {
  BringToFront();
  ShowError(message);
}

// Another start of the clock asked for this window. Windows may refuse the foreground to a
// process in the background; the task-bar button then flashes until the user comes to it.
void CMFCTockwellDlg::ComeForward() {
  if (IsIconic(window_)) {
    ShowWindow(window_, SW_RESTORE);
  }
  // A dialog open over the window is what the user comes back to.
  if (!SetForegroundWindow(GetLastActivePopup(window_))) {
    FLASHWINFO flash{sizeof(FLASHWINFO), window_, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
  }
}

void CMFCTockwellDlg::BringToFront() {
  if (IsIconic(window_)) {
    ShowWindow(window_, SW_RESTORE);
  }
  SetForegroundWindow(window_);
}

}  // namespace tockwell
