#include "ui/wx/mfc_tockwell_dlg.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "core/text_format.h"
#include "core/translation.h"
#include "ui/wx/about_dlg.h"
#include "ui/wx/alarm_options_dlg.h"
#include "ui/wx/dialog_units.h"
#include "ui/wx/error_box.h"
#include "ui/wx/popup_menu.h"
#include "ui/wx/settings_dlg.h"
#include "ui/wx/time_display.h"
#include "ui/wx/tockwell_version.h"
#include "ui/wx/window_icons.h"
#include "ui/wx/wx_text.h"

namespace tockwell {
namespace {

constexpr const char* kStopSoundAction = "stop-sound";
constexpr const char* kSnoozeAction = "snooze";
// The key a notification server uses for a click on the notification itself.
constexpr const char* kDefaultAction = "default";
constexpr int kDisplayPointSize = 40;

}  // namespace

CMFCTockwellDlg::CMFCTockwellDlg(ClockServices services)
    : wxDialog(nullptr, wxID_ANY, wxString("Tockwell v") + kTockwellVersion, wxDefaultPosition,
               wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER),
      clock_(std::move(services), *this),
      timer_(this),
      notifications_([this](DesktopNotifications::Slot slot, const std::string& action,
                            const std::string& activation_token) {
        OnNotificationAction(slot, action, activation_token);
      }) {
  // The toolkit paints the window's background itself. The default erase style would also
  // build a drawing context on every repaint, which on GTK looks up the theme's colours and font
  // afresh each time, and the display repaints every second.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  SetIcons(TockwellIcons());
  CreateControls();
  ArrangeControls();
  Bind(wxEVT_INIT_DIALOG, &CMFCTockwellDlg::OnInitDialog, this);
  Bind(wxEVT_TIMER, &CMFCTockwellDlg::OnTimer, this, timer_.GetId());
  Bind(wxEVT_BUTTON, &CMFCTockwellDlg::OnSettingsClicked, this, wxID_PREFERENCES);
  Bind(wxEVT_BUTTON, &CMFCTockwellDlg::OnStopSoundClicked, this, kStopSoundId);
  Bind(wxEVT_CONTEXT_MENU, &CMFCTockwellDlg::OnContextMenu, this);
  Bind(wxEVT_MENU, &CMFCTockwellDlg::OnMenuCommand, this);
  g_signal_connect(GetHandle(), "map-event", G_CALLBACK(&CMFCTockwellDlg::OnMapEvent), this);
}

CMFCTockwellDlg::~CMFCTockwellDlg() {
  g_signal_handlers_disconnect_by_data(GetHandle(), this);
  OnDestroy();
}

// Created in the tab order: "Settings", "E&xit", then "Stop sound"; the display takes no focus.
void CMFCTockwellDlg::CreateControls() {
  auto* settings = new wxButton(this, wxID_PREFERENCES, ToWx(Tr(u"Settings")));
  exit_button_ = new wxButton(this, wxID_CANCEL, ToWx(Tr(u"E&xit")));
  time_display_ = new TimeDisplay(this, kTimeDisplayId, Dlu(this, 174, 48),
                                  wxFont(wxFontInfo(kDisplayPointSize).FaceName("Arial")));
  stop_sound_ = new wxButton(this, kStopSoundId, ToWx(Tr(u"Stop sound")));
  settings->SetDefault();
  settings->SetFocus();
}

void CMFCTockwellDlg::ArrangeControls() {
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  bool first = true;
  for (const int id : {int{wxID_PREFERENCES}, int{kStopSoundId}, int{wxID_CANCEL}}) {
    if (!first) {
      buttons->AddStretchSpacer();
    }
    first = false;
    wxWindow* button = FindWindow(id);
    KeepTemplateSize(button, Dlu(this, 50, 14));
    buttons->Add(button);
  }

  const int margin = DluX(this, 7);
  auto* root = new wxBoxSizer(wxVERTICAL);
  root->AddSpacer(DluY(this, 16));
  root->Add(time_display_, wxSizerFlags().CentreHorizontal().Border(wxLEFT | wxRIGHT, margin));
  root->AddSpacer(DluY(this, 2));
  root->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, margin));
  SetSizerAndFit(root);
  fixed_client_size_ = GetClientSize();
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    KeepFixedSize();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    event.Skip();
    KeepFixedSize();
  });
}

// Fixed for the user through equal size limits, not through a window GTK treats as
// unresizable: for such a window GTK asks the X server for its geometry, position and work
// area at every relayout, which here is every new second. The limits wait until the window
// shows: only then does GTK tell the size of a title bar that it draws itself (GNOME and weston
// on Wayland), and the toolkit takes that from the client area of a window whose size is fixed.
void CMFCTockwellDlg::KeepFixedSize() {
  if (!IsShown()) {
    return;
  }
  if (GetClientSize() != fixed_client_size_) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetClientSize(fixed_client_size_);
  }
  if (GetMinSize() != GetSize() || GetMaxSize() != GetSize()) {
    SetSizeHints(GetSize(), GetSize());
  }
}

void CMFCTockwellDlg::RequestExit() {
  if (open_menu_ != nullptr) {
    // The menu's own loop holds the window's until the menu is gone.
    DismissPopupMenu(*open_menu_);
    CallAfter(&CMFCTockwellDlg::RequestExit);
    return;
  }
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  click.SetEventObject(exit_button_);
  exit_button_->GetEventHandler()->ProcessEvent(click);
}

void CMFCTockwellDlg::BringToFront(const std::string& startup_id) {
  if (IsIconized()) {
    Iconize(false);
  }
  if (GtkWidget* widget = GetHandle(); widget != nullptr && !startup_id.empty()) {
    gtk_window_set_startup_id(GTK_WINDOW(widget), startup_id.c_str());
  } else {
    Raise();
  }
}

void CMFCTockwellDlg::SessionEnds() {
  clock_.SessionEnds();
}

void CMFCTockwellDlg::OnInitDialog(wxInitDialogEvent& event) {
  event.Skip();
  clock_.Initialise();
  // The first tick comes from the queue as soon as the window shows, not at the next second.
  tick_queued_ = true;
  CallAfter(&CMFCTockwellDlg::RunTick);
}

// GLib does not dispatch a timer again while its callback runs, so a box opened inside the
// callback would stop the clock. The tick therefore runs from the event queue, where every
// modal loop, the boxes' own included, keeps both the timer and the ticks going. A tick that
// waits in the queue is not queued twice: due ticks are not made up later.
void CMFCTockwellDlg::OnTimer(wxTimerEvent&) {
  if (!tick_queued_) {
    tick_queued_ = true;
    CallAfter(&CMFCTockwellDlg::RunTick);
  }
}

// The window's mapping comes from the queue before the expose that draws it: the tick that
// waits in the queue runs then, so the first picture has the time instead of the next frame.
int CMFCTockwellDlg::OnMapEvent(void*, void*, void* self) {
  static_cast<CMFCTockwellDlg*>(self)->RunTick();
  return FALSE;
}

void CMFCTockwellDlg::RunTick() {
  // Already run by the mapping, or nothing queued.
  if (!tick_queued_) {
    return;
  }
  tick_queued_ = false;
  // Armed before the tick runs, so that a tick held up in a box keeps the clock going.
  ArmTimer();
  try {
    clock_.Tick();
  } catch (...) {
    ReportCurrentException();
  }
}

// One tick a second, each just after its second begins: the timer is re-armed from the wall
// clock every time, so neither a late tick nor a changed system time shifts the ones after it.
void CMFCTockwellDlg::ArmTimer() {
  if (clock_.running()) {
    timer_.StartOnce(static_cast<int>(clock_.NextTickDelay().count()));
  }
}

void CMFCTockwellDlg::OnSettingsClicked(wxCommandEvent&) {
  after_click_.Open(*this, [this] {
    CSettingsDlg dialog(this, clock_.settings(), clock_.calendar());
    if (dialog.ShowModal() == wxID_OK) {
      clock_.AcceptSettings(dialog.settings());
    }
  });
}

void CMFCTockwellDlg::OnStopSoundClicked(wxCommandEvent&) {
  clock_.StopSound();
}

void CMFCTockwellDlg::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu menu;
  for (const WindowMenu::Entry& entry : clock_.menu().Entries()) {
    const wxString label = ToWx(entry.label);
    if (entry.checked) {
      menu.AppendCheckItem(entry.id, label)->Check(*entry.checked);
    } else {
      menu.Append(entry.id, label);
    }
    menu.Enable(entry.id, entry.enabled);
  }
  wxPoint where = event.GetPosition();
  const bool from_keyboard = where == wxDefaultPosition;
  // Opened from the keyboard, the menu shows with its entry selected, so Enter chooses it; a
  // right click leaves the choice to the pointer, as menus do.
  const auto select_first = [&menu](wxMenuEvent& opened) {
    opened.Skip();
    if (opened.GetMenu() == &menu) {
      gtk_menu_shell_select_first(GTK_MENU_SHELL(menu.m_menu), TRUE);
    }
  };
  if (from_keyboard) {
    Bind(wxEVT_MENU_OPEN, select_first);
  }
  if (from_keyboard) {
    // From the keyboard: open beside the control that has the focus.
    const wxWindow* focus = FindFocus();
    const wxWindow* anchor = focus != nullptr && focus->GetParent() == this ? focus : this;
    const wxRect box = anchor->GetScreenRect();
    where = ScreenToClient(box.GetPosition() + wxSize(box.width / 2, box.height / 2));
  } else {
    where = ScreenToClient(where);
  }
  open_menu_ = &menu;
  PopupMenu(&menu, where);
  open_menu_ = nullptr;
  if (from_keyboard) {
    Unbind(wxEVT_MENU_OPEN, select_first);
  }
}

void CMFCTockwellDlg::OnMenuCommand(wxCommandEvent& event) {
  const int id = event.GetId();
  const std::vector<WindowMenu::Entry> entries = clock_.menu().Entries();
  if (std::none_of(entries.begin(), entries.end(),
                   [id](const WindowMenu::Entry& entry) { return entry.id == id; })) {
    event.Skip();
    return;
  }
  // The about entry opens a box.
  after_click_.Open(*this, [this, id] { clock_.menu().Choose(id); });
}

void CMFCTockwellDlg::OnDestroy() {
  if (!clock_.running()) {
    return;
  }
  timer_.Stop();
  try {
    clock_.Close();
  } catch (...) {
    ReportCurrentException();
  }
}

void CMFCTockwellDlg::ShowTime(const std::u16string& text) {
  if (text == time_text_) {
    return;
  }
  time_text_ = text;
  time_display_->SetText(ToWx(time_text_));
}

void CMFCTockwellDlg::ShowError(const std::u16string& message) {
  ShowErrorBox(ToWx(message), this);
}

void CMFCTockwellDlg::AlarmStarted() {
  // A snoozed ring is named by its own second, not by the alarm's.
  const std::u16string time = FormatTimeText(clock_.calendar().FieldsOf(clock_.alarm_due()));
  notifications_.Post(DesktopNotifications::Slot::kAlarm,
                      // TRANSLATORS: %s is the alarm's time of day, as HH:MM:SS.
                      {.summary = Utf8(FormatText(Tr(u"Alarm at %s"), {time})),
                       .body = {},
                       .actions = {{kStopSoundAction, Utf8(Tr(u"Stop sound"))},
                                   {kSnoozeAction, Utf8(Tr(u"Snooze"))},
                                   {kDefaultAction, Utf8(Tr(u"Show"))}},
                       .urgency = DesktopNotifications::Urgency::kCritical});
  FocusStopSound();
  // Asking for attention lets the toolkit process pending events, which must not happen in
  // the middle of the tick that started the sound.
  CallAfter(&CMFCTockwellDlg::CallForAttention);
}

// The window's own focus, whether or not the window is active: a dialog over it may have the
// keyboard now, and the focus set here is where the keyboard lands when the user comes back.
wxWindow* CMFCTockwellDlg::FocusedControl() const {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(m_widget));
  for (wxWindow* child : GetChildren()) {
    if (focus != nullptr && child->GetHandle() == focus) {
      return child;
    }
  }
  return nullptr;
}

void CMFCTockwellDlg::FocusStopSound() {
  if (wxWindow* focus = FocusedControl(); focus != stop_sound_) {
    focus_before_ring_ = focus;
  }
  stop_sound_->SetFocus();
}

// Only from "Stop sound": a focus the user moved during the ring stays where the user put it.
void CMFCTockwellDlg::FocusBackAfterRing() {
  wxWindow* back = focus_before_ring_.get();
  focus_before_ring_ = nullptr;
  if (back != nullptr && !IsBeingDeleted() && FocusedControl() == stop_sound_) {
    back->SetFocus();
  }
}

void CMFCTockwellDlg::CallForAttention() {
  if (!clock_.running() || clock_.tick_flags().ringing == 0) {
    return;
  }
  BringToFront();
  RequestUserAttention(wxUSER_ATTENTION_ERROR);
}

void CMFCTockwellDlg::AlarmStopped() {
  FocusBackAfterRing();
  // A snooze's notice takes the alarm's place in the same bubble instead, and so does the note of
  // a ring that stopped by itself, which the engine tells right after: the bubble goes once the
  // tick that stopped the ring is over, unless one of them has taken it.
  CallAfter(&CMFCTockwellDlg::WithdrawEndedRing);
  // The hint asked the user to come for the alarm; there is nothing to come for any more.
  if (GtkWidget* widget = GetHandle(); widget != nullptr) {
    gtk_window_set_urgency_hint(GTK_WINDOW(widget), FALSE);
  }
}

void CMFCTockwellDlg::WithdrawEndedRing() {
  if (clock_.running() && clock_.tick_flags().ringing == 0 && !clock_.snoozed_until()) {
    notifications_.Withdraw(DesktopNotifications::Slot::kAlarm);
  }
}

void CMFCTockwellDlg::ShowMissedAlarm(const std::u16string& message) {
  BringToFront();
  notifications_.Post(DesktopNotifications::Slot::kMissedAlarm,
                      {.summary = Utf8(Tr(u"Missed alarm")),
                       .body = Utf8(message),
                       .actions = {{kDefaultAction, Utf8(Tr(u"Show"))}},
                       .urgency = DesktopNotifications::Urgency::kNormal});
  ShowError(message);
  notifications_.Withdraw(DesktopNotifications::Slot::kMissedAlarm);
}

void CMFCTockwellDlg::SnoozeChanged(const std::optional<LocalTimeFields>& until) {
  if (!until) {
    notifications_.Withdraw(DesktopNotifications::Slot::kAlarm);
    return;
  }
  // "Stop sound" here cancels the snoozed ring, as the window's button does.
  notifications_.Post(
      DesktopNotifications::Slot::kAlarm,
      // TRANSLATORS: %s is the snoozed ring's time of day, as HH:MM:SS.
      {.summary = Utf8(FormatText(Tr(u"Snoozed until %s"), {FormatTimeText(*until)})),
       .body = {},
       .actions = {{kStopSoundAction, Utf8(Tr(u"Stop sound"))},
                   {kDefaultAction, Utf8(Tr(u"Show"))}},
       .urgency = DesktopNotifications::Urgency::kLow});
}

void CMFCTockwellDlg::ShowAbout() {
  CAboutDlg about(this);
  about.ShowModal();
}

void CMFCTockwellDlg::ShowAlarmOptions() {
  CAlarmOptionsDlg dialog(this, clock_.options());
  if (dialog.ShowModal() == wxID_OK) {
    clock_.AcceptOptions(dialog.options());
  }
}

// The display's tooltip, and what a screen reader says after the time.
void CMFCTockwellDlg::NextRingChanged(const std::u16string& description) {
  time_display_->SetDescription(ToWx(description));
}

// A note found on return, never a box waiting over an empty room: the ring's own notification
// becomes it, with no button, since there is nothing left to answer. It stays on the desktop, as
// long as the user leaves it, after the window too.
void CMFCTockwellDlg::ShowUnanswered(const std::u16string& message) {
  notifications_.Replace(DesktopNotifications::Slot::kAlarm,
                         DesktopNotifications::Slot::kUnanswered,
                         {.summary = Utf8(Tr(u"Unanswered alarm")),
                          .body = Utf8(message),
                          .actions = {},
                          .urgency = DesktopNotifications::Urgency::kNormal,
                          .outlives_the_window = true,
                          .stays = true});
}

// The context menu is made afresh each time it opens.
void CMFCTockwellDlg::MenuChanged() {}

void CMFCTockwellDlg::ShowCannotWake(const std::u16string& message) {
  notifications_.Post(DesktopNotifications::Slot::kCannotWake,
                      {.summary = Utf8(Tr(u"The alarm will not wake this computer")),
                       .body = Utf8(message),
                       .actions = {{kDefaultAction, Utf8(Tr(u"Show"))}},
                       .urgency = DesktopNotifications::Urgency::kNormal});
}

// Posted as the window closes, perhaps for a log-out: a notification holds up nothing, and its
// message is for the hours after, so no button and no close with the window.
void CMFCTockwellDlg::ShowAlarmNotHeld(const std::u16string& message) {
  notifications_.Post(DesktopNotifications::Slot::kAlarmNotHeld,
                      {.summary = Utf8(Tr(u"The alarm will not ring while Tockwell is closed")),
                       .body = Utf8(message),
                       .actions = {},
                       .urgency = DesktopNotifications::Urgency::kNormal,
                       .outlives_the_window = true});
}

void CMFCTockwellDlg::ShowWarning(const std::u16string& message) {
  ShowWarningBox(ToWx(message), this);
}

// The session is ending: a box would hold up the log-out and go unread. Standard error goes to
// the session's log, and the notification stays after the window for the user who comes back.
void CMFCTockwellDlg::ShowFailureAtSessionEnd(const std::u16string& message) {
  std::fprintf(stderr, "MFCTockwell: %s\n", Utf8(message).c_str());
  notifications_.Post(DesktopNotifications::Slot::kSettingsNotSaved,
                      {.summary = Utf8(Tr(u"Tockwell could not save its settings")),
                       .body = Utf8(message),
                       .actions = {},
                       .urgency = DesktopNotifications::Urgency::kNormal,
                       .outlives_the_window = true});
}

void CMFCTockwellDlg::OnNotificationAction(DesktopNotifications::Slot slot,
                                           const std::string& action,
                                           const std::string& activation_token) {
  if (slot == DesktopNotifications::Slot::kAlarm && action == kStopSoundAction) {
    clock_.StopSound();
  } else if (slot == DesktopNotifications::Slot::kAlarm && action == kSnoozeAction) {
    clock_.Snooze();
  }
  // The user answered the notification and the server lent its leave to come forward: on
  // Wayland the one way a window that is not in front may take the focus.
  if (action == kDefaultAction || !activation_token.empty()) {
    BringToFront(activation_token);
  }
}

}  // namespace tockwell
