#include "clock/window_menu.h"

#include <utility>

#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"

namespace tockwell {

WindowMenu::WindowMenu(Host& host, std::unique_ptr<LoginStart> login_start)
    : host_(host), login_start_(std::move(login_start)) {}

std::vector<WindowMenu::Entry> WindowMenu::Entries() const {
  // The about entry first, where the keyboard finds it as before.
  return {
      {.id = kAbout,
       .label = Tr(u"&About MFCTockwell..."),
       .enabled = true,
       .checked = std::nullopt},
      {.id = kSnooze,
       .label = Tr(u"S&nooze 10 minutes"),
       .enabled = host_.CanSnooze(),
       .checked = std::nullopt},
      {.id = kStartAtLogin,
       .label = Tr(u"&Start at log-in"),
       .enabled = true,
       .checked = StartsAtLogin()},
  };
}

bool WindowMenu::Choose(int id) {
  switch (id) {
    case kAbout:
      host_.ShowAbout();
      return true;
    case kSnooze:
      host_.Snooze();
      return true;
    case kStartAtLogin:
      SetStartAtLogin(!StartsAtLogin());
      return true;
    default:
      return false;
  }
}

bool WindowMenu::StartsAtLogin() const {
  return login_start_ && login_start_->Enabled();
}

void WindowMenu::SetStartAtLogin(bool start) {
  if (!login_start_) {
    host_.ShowMessage(Tr(u"This system has no list of programs that start at log-in."));
    return;
  }
  try {
    if (start) {
      login_start_->Enable();
    } else {
      login_start_->Disable();
    }
  } catch (const TockwellError& error) {
    const std::string reason = error.what();
    host_.ShowMessage(
        start ? FormatText(Tr(u"The clock could not be set to start at log-in: %s."), {reason})
              : FormatText(Tr(u"The clock could not be kept from starting at log-in: %s."),
                           {reason}));
  }
}

}  // namespace tockwell
