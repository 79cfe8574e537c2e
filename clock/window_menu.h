#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/login_start.h"
#include "core/local_time.h"

namespace tockwell {

// The clock window's menu, which each front end draws as its platform's window menu: a context
// menu on Linux (the window manager owns the GTK window menu), the system menu on Windows.
class WindowMenu {
 public:
  // The system menu's command numbers: Windows keeps their low four bits, and its own commands
  // start at 0xF000.
  enum Command {
    kAbout = 0x0010,
    kSnooze = 0x0020,
    kStartAtLogin = 0x0030,
    kAlarmOptions = 0x0040,
    kSkipNextAlarm = 0x0050,
  };

  struct Entry {
    Command id;
    // In the user's language, with its access key after "&".
    std::u16string label;
    bool enabled = true;
    // A check entry, ticked or not; nothing for a plain one.
    std::optional<bool> checked;

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // The ring that the skip entry names: the one skipped, or else the next.
  struct SkippableRing {
    LocalTimeFields at;
    bool skipped = false;
  };

  // What the menu's commands need of the clock.
  class Host {
   public:
    virtual bool CanSnooze() const = 0;
    virtual std::uint32_t SnoozeMinutes() const = 0;
    virtual void Snooze() = 0;
    // Through the clock's one gate for boxes, as any box it opens.
    virtual void ShowAbout() = 0;
    virtual void ShowAlarmOptions() = 0;
    // Nothing when no ring is skipped and none is due.
    virtual std::optional<SkippableRing> RingToSkip() const = 0;
    // Skips the next ring, or rings the skipped one again.
    virtual void SkipNextAlarm(bool skip) = 0;
    virtual void ShowMessage(const std::u16string& message) = 0;

   protected:
    ~Host() = default;
  };

  WindowMenu(Host& host, std::unique_ptr<LoginStart> login_start);

  // The entries in their order, as they stand now: the snooze only while the alarm rings, the
  // log-in entry as the system's list stands, since the user may change it elsewhere, and the
  // skip entry naming the ring it skips, greyed when none is due.
  std::vector<Entry> Entries() const;
  // Runs an entry's command; false for a number that is none of the menu's.
  bool Choose(int id);
  // Whether an entry that the clock decides (all but the log-in entry, which the system's list
  // decides) changed since the last call: a menu drawn ahead must be drawn again.
  bool FollowChanges();

 private:
  std::vector<Entry> ClockEntries() const;
  Entry SnoozeEntry() const;
  Entry SkipEntry() const;
  bool StartsAtLogin() const;
  void SetStartAtLogin(bool start);

  Host& host_;
  std::unique_ptr<LoginStart> login_start_;
  std::vector<Entry> clock_entries_shown_;
};

}  // namespace tockwell
