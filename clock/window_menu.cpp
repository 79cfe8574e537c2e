#include "clock/window_menu.h"

#include <utility>

#include "clock/ring_texts.h"
#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"

namespace tockwell {

WindowMenu::WindowMenu(Host& host, std::unique_ptr<LoginStart> login_start)
    : host_(host), login_start_(std::move(login_start)) {}

std::vector<WindowMenu::Entry> WindowMenu::Entries() const {
  std::vector<Entry> entries = ClockEntries();
  // Between the snooze and the options: the system's list, as it stands now.
  entries.insert(entries.begin() + 2, {.id = kStartAtLogin,
                                       .label = Tr(u"&Start at log-in"),
                                       .enabled = true,
                                       .checked = StartsAtLogin()});
  return entries;
}

std::vector<WindowMenu::Entry> WindowMenu::ClockEntries() const {
  // The about entry first, where the keyboard finds it as before.
  return {
      {.id = kAbout,
       .label = Tr(u"&About MFCTockwell..."),
       .enabled = true,
       .checked = std::nullopt},
      SnoozeEntry(),
      {.id = kAlarmOptions,
       .label = Tr(u"Alarm &options..."),
       .enabled = true,
       .checked = std::nullopt},
      SkipEntry(),
  };
}

WindowMenu::Entry WindowMenu::SnoozeEntry() const {
  const std::uint32_t minutes = host_.SnoozeMinutes();
  // The ten minutes keep the text, and the translations, that the entry always had.
  return {.id = kSnooze,
          .label = minutes == 10
                       ? Tr(u"S&nooze 10 minutes")
                       : FormatText(TrN(u"S&nooze %d minute", u"S&nooze %d minutes", minutes),
                                    {static_cast<int>(minutes)}),
          .enabled = host_.CanSnooze(),
          .checked = std::nullopt};
}

WindowMenu::Entry WindowMenu::SkipEntry() const {
  const std::optional<SkippableRing> ring = host_.RingToSkip();
  if (!ring) {
    return {.id = kSkipNextAlarm,
            .label = Tr(u"Skip the next alarm"),
            .enabled = false,
            .checked = false};
  }
  return {.id = kSkipNextAlarm,
          // TRANSLATORS: %s is the ring's weekday and time, as "Mon 06:30".
          .label = FormatText(Tr(u"S&kip the alarm of %s"), {RingDayAndTime(ring->at)}),
          .enabled = true,
          .checked = ring->skipped};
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
    case kAlarmOptions:
      host_.ShowAlarmOptions();
      return true;
    case kSkipNextAlarm:
      if (const std::optional<SkippableRing> ring = host_.RingToSkip()) {
        host_.SkipNextAlarm(!ring->skipped);
      }
      return true;
    default:
      return false;
  }
}

bool WindowMenu::FollowChanges() {
  std::vector<Entry> entries = ClockEntries();
  if (entries == clock_entries_shown_) {
    return false;
  }
  clock_entries_shown_ = std::move(entries);
  return true;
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
