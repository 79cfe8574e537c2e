#include "window_menu.h"

#include <utility>

#include "text.h"
#include "tockwell_error.h"

namespace tockwell {

WindowMenu::WindowMenu(Host& host, std::unique_ptr<LoginStart> login_start)
    : host_(host), login_start_(std::move(login_start)) {}

std::vector<WindowMenu::Entry> WindowMenu::Entries() const {
  // The about entry first, where the keyboard finds it as before.
  return {
      {.id = kAbout, .label = u"&About MFCTockwell...", .enabled = true, .checked = std::nullopt},
      {.id = kSnooze,
       .label = u"S&nooze 10 minutes",
       .enabled = host_.CanSnooze(),
       .checked = std::nullopt},
      {.id = kStartAtLogin,
       .label = u"&Start at log-in",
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
    host_.ShowMessage(u"This system has no list of programs that start at log-in.");
    return;
  }
  try {
    if (start) {
      login_start_->Enable();
    } else {
      login_start_->Disable();
    }
  } catch (const TockwellError& error) {
    host_.ShowMessage(FromUtf8(std::string(start ? "The clock could not be set to start at log-in: "
                                                 : "The clock could not be kept from starting at "
                                                   "log-in: ") +
                               error.what() + "."));
  }
}

}  // namespace tockwell
