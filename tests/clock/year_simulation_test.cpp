// The real engine run through whole years, in zones with every kind of clock change, against a
// model of what the user was promised: each allowed day rings once, at the instant the calendar
// standards give (found here by brute force from the C library's conversions, independently of
// the engine's own search), late within ten minutes after a span the clock did not see, or
// reported missed; a ring that has sounded never sounds again; the system is always asked for the
// next ring a minute ahead; each whole hour that the display shows is spoken once, never in the
// night's silence; a snooze rings its minutes after the press; a ring nobody answers ends after
// its "Ring for" minutes; "Ring once" switches the alarm off when its ring ends; a skipped ring
// never rings. Suspends, a clock stepped back, zone moves while running and while closed, closes
// with restarts by the system's start request, snoozes, skips, the alarm's options and Settings
// OK on change days come from a seeded generator; a failure prints the zone, seed and instant
// that reproduce it.
//
// Ticks come at every instant where something can happen (each whole hour, each alarm instant
// and the minute before it, each clock change, each action); the seconds between are jumped, which
// the engine sees as unseen. That this is the same as a tick every second is checked on the
// hours around every change of each year: those runs tick every second there and must tell the
// same story, call for call.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "clock/alarm_clock.h"
#include "clock/settings_rules.h"
#include "core/alarm_options_store.h"
#include "core/text.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"

#ifndef _WIN32
namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;

constexpr TimePoint kDay = 86400;
constexpr TimePoint kLead = AlarmClock::kWakeLead.count();
constexpr TimePoint kLateLimit = AlarmClock::kLateAlarmLimit.count();
// Every offset of every zone is a whole number of quarter hours, so whole local hours fall on
// multiples of this many seconds since the epoch.
constexpr TimePoint kQuarter = 900;

const char* const kZonePool[] = {"Europe/Prague",    "America/New_York", "Australia/Lord_Howe",
                                 "Antarctica/Troll", "Asia/Kathmandu",   "Africa/Casablanca",
                                 "Pacific/Apia"};

struct Scenario {
  const char* zone;
  int year;
  std::uint64_t seed;
};

// --- The C library's conversions, used directly -----------------------------------------------

TimePoint WallSeconds(TimePoint instant) {
  const std::time_t value = static_cast<std::time_t>(instant);
  std::tm local{};
  localtime_r(&value, &local);
  return static_cast<TimePoint>(timegm(&local));
}

std::tm WallFields(TimePoint instant) {
  const std::time_t value = static_cast<std::time_t>(instant);
  std::tm local{};
  localtime_r(&value, &local);
  return local;
}

// The local date of an instant, as days since the epoch.
TimePoint WallDay(TimePoint instant) {
  const TimePoint wall = WallSeconds(instant);
  return (wall - ((wall % kDay) + kDay) % kDay) / kDay;
}

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
  friend auto operator<=>(const TimeOfDay&, const TimeOfDay&) = default;
};

std::string Describe(TimePoint instant) {
  const std::tm local = WallFields(instant);
  char text[80];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
  return std::to_string(instant) + " (" + text + ")";
}

// The rule by brute force: every minute of the 32 hours around the wall time, in the zone that TZ
// names now. The first instant that shows it; where a change jumps over it, the instant it would be
// with the offset from before the jump; nothing when no instant shows its date at all.
class Oracle {
 public:
  std::optional<TimePoint> RingOn(TimePoint day, TimeOfDay time) {
    const char* tz = std::getenv("TZ");
    const Key key{tz ? tz : "", day, time};
    if (const auto found = cache_.find(key); found != cache_.end()) {
      return found->second;
    }
    const TimePoint wall = day * kDay + time.hour * 3600 + time.minute * 60 + time.second;
    std::optional<TimePoint> ring;
    std::optional<TimePoint> jumped;
    bool date_shows = false;
    TimePoint previous_wall = 0;
    for (TimePoint instant = wall - 16 * 3600; instant <= wall + 16 * 3600; instant += 60) {
      const TimePoint shown = WallSeconds(instant);
      date_shows = date_shows || (shown - ((shown % kDay) + kDay) % kDay) / kDay == day;
      if (ring && shown == wall) {
        repeated_.insert(*ring);
      }
      if (!ring && shown == wall) {
        ring = instant;
      }
      if (!ring && !jumped && instant > wall - 16 * 3600 && previous_wall < wall && shown > wall) {
        const TimePoint offset_before = previous_wall - (instant - 60);
        jumped = wall - offset_before;
      }
      previous_wall = shown;
    }
    if (!ring && jumped && date_shows) {
      ring = jumped;
      skipped_.insert(*ring);
    }
    cache_.emplace(key, ring);
    return ring;
  }

 private:
  struct Key {
    std::string zone;
    TimePoint day;
    TimeOfDay time;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  std::map<Key, std::optional<TimePoint>> cache_;

 public:
  // The rings found for a time that a change repeats, and for one that it skips.
  std::set<TimePoint> repeated_;
  std::set<TimePoint> skipped_;
};

// Days since the epoch to a Monday-first weekday index.
int MondayFirst(TimePoint day) {
  return static_cast<int>(((day % 7) + 7 + 3) % 7);  // 1970-01-01 was a Thursday
}

// --- What the engine did, as the outputs and the system saw it ---------------------------------

struct Story {
  struct Event {
    TimePoint at;
    std::string what;
    friend bool operator==(const Event&, const Event&) = default;
  };
  std::vector<Event> events;
  int sound_starts = 0;
  std::vector<std::string> spoken;
  std::vector<std::string> missed;
  std::vector<std::string> unanswered;
  std::vector<std::string> errors;
  std::optional<SystemStart> request;
  TimePoint request_start = 0;
  TimePoint request_made = 0;
  int requests = 0;
  TimePoint now = 0;

  void Tell(const std::string& what) { events.push_back({now, what}); }
};

class StorySound final : public AlarmSound {
 public:
  explicit StorySound(Story& story) : story_(story) {}
  bool Start(const std::u16string&) override {
    ++story_.sound_starts;
    playing_ = true;
    return true;
  }
  void SetVolume(double) override {}
  void Stop() override { playing_ = false; }
  SoundStatus Status() override { return playing_ ? SoundStatus::kPlaying : SoundStatus::kSilent; }

 private:
  Story& story_;
  bool playing_ = false;
};

class StoryVoice final : public HourVoice {
 public:
  explicit StoryVoice(Story& story) : story_(story) {}
  void Speak(const std::u16string& text) override { story_.spoken.push_back(*ToUtf8(text)); }

 private:
  Story& story_;
};

class StoryView final : public ClockView {
 public:
  explicit StoryView(Story& story) : story_(story) {}
  void ShowTime(const std::u16string&) override {}
  void ShowError(const std::u16string& message) override {
    story_.errors.push_back(*ToUtf8(message));
  }
  void AlarmStarted() override {}
  void AlarmStopped() override {}
  void ShowMissedAlarm(const std::u16string& message) override {
    story_.missed.push_back(*ToUtf8(message));
  }
  void SnoozeChanged(const std::optional<LocalTimeFields>&) override {}
  void ShowCannotWake(const std::u16string& message) override {
    story_.errors.push_back(*ToUtf8(message));
  }
  void ShowAlarmNotHeld(const std::u16string& message) override {
    story_.errors.push_back(*ToUtf8(message));
  }
  // The alarm on with no day ticked, which the generator picks now and then.
  void ShowWarning(const std::u16string&) override {}
  void ShowFailureAtSessionEnd(const std::u16string& message) override {
    story_.errors.push_back(*ToUtf8(message));
  }
  void ShowAbout() override {}
  void ShowAlarmOptions() override {}
  void NextRingChanged(const std::u16string&) override {}
  void ShowUnanswered(const std::u16string& message) override {
    story_.unanswered.push_back(*ToUtf8(message));
  }
  void MenuChanged() override {}

 private:
  Story& story_;
};

class StoryWakeTimer final : public WakeTimer {
 public:
  explicit StoryWakeTimer(Story& story) : story_(story) {}
  void Arm(TimePoint start_at, const SystemStart& start_for) override {
    story_.request = start_for;
    story_.request_start = start_at;
    story_.request_made = story_.now;
    ++story_.requests;
    story_.Tell("Arm " + std::to_string(start_at) + " for " +
                (start_for.ring == SystemStart::Ring::kSnooze ? "snooze " : "alarm ") +
                std::to_string(start_for.ring_at));
  }
  void Cancel() override {
    story_.request.reset();
    ++story_.requests;
    story_.Tell("Cancel");
  }
  std::optional<Report> TakeReport() override { return std::nullopt; }
  bool OutlivesTheClock() const override { return true; }

 private:
  Story& story_;
};

// --- The year ------------------------------------------------------------------------------------

struct Figures {
  int zone_years = 0;
  int ticks = 0;
  int rings = 0;
  int missed = 0;
  int unanswered = 0;
  int skipped = 0;
  int requests_checked = 0;
  int hours_spoken = 0;
  int restarts = 0;
  int changes = 0;
  // Rings of a repeated time, and of a skipped one.
  int rings_in_folds = 0;
  int rings_in_gaps = 0;
};

class YearSimulation {
 public:
  YearSimulation(Scenario scenario, bool every_second_near_changes)
      : scenario_(scenario),
        every_second_near_changes_(every_second_near_changes),
        random_(scenario.seed),
        zone_guard_(scenario.zone),
        zone_(scenario.zone) {}

  // The story the engine told; empty `failure` when every check held.
  const Story& Run(Figures& figures);
  const std::string& failure() const { return failure_; }

 private:
  enum class Action {
    kStop,
    kSnooze,
    kSuspend,
    kStepBack,
    kMoveZone,
    kMoveHome,
    kClose,
    kSettings,
    kOptions,
    kSkip,
  };
  struct Planned {
    Action action;
    TimePoint amount = 0;
  };

  // The model's own state: what the engine must do next.
  struct Model {
    bool ringing = false;
    // The tick that started the ring that sounds, and the second it was due.
    TimePoint ring_started = 0;
    TimePoint ring_due = 0;
    std::set<TimePoint> rung;
    std::optional<TimePoint> snoozed_until;
    std::optional<TimePoint> last_seen;
    bool hour_announced = false;
  };

  void Fail(const std::string& what);
  bool Failed() const { return !failure_.empty(); }
  void SetZone(const std::string& zone);
  void Open(TimePoint at, std::optional<SystemStart> started_for);
  void CloseAndRestart(TimePoint at);
  void Tick(TimePoint at);
  void Act(TimePoint at, const Planned& planned);
  void PlanDay(TimePoint from);
  // Near the change at `change`, unless it is 0.
  void AcceptNewSettings(TimePoint at, TimePoint change);
  void AcceptNewOptions(TimePoint at);
  // The user's answer, or the ring's own end: with "Ring once", the alarm is off.
  void RingEnded();
  void CheckAlarmAndSkip();
  void ScheduleTicksAround(TimePoint after);
  void Schedule(TimePoint after, std::initializer_list<TimePoint> ticks) {
    for (const TimePoint tick : ticks) {
      if (tick > after) {
        ticks_.insert(tick);
      }
    }
  }
  void CheckRequest(TimePoint at);

  bool Allowed(TimePoint day) const { return settings_days_[MondayFirst(day)] == 1; }
  // The alarm's instants, allowed days only.
  bool IsRing(TimePoint at);
  std::optional<TimePoint> LatestRing(TimePoint first, TimePoint last);
  std::optional<TimePoint> NextRing(TimePoint after);
  std::vector<TimePoint> ChangesOf(const std::string& zone);
  TimeOfDay RandomTime(bool near_a_change, TimePoint around);
  std::uint64_t Below(std::uint64_t limit) { return random_() % limit; }
  bool Chance(double probability) {
    return std::uniform_real_distribution<double>(0, 1)(random_) < probability;
  }

  Scenario scenario_;
  bool every_second_near_changes_;
  std::mt19937_64 random_;
  TimeZoneGuard zone_guard_;
  std::string zone_;
  Oracle oracle_;
  SystemCalendar calendar_;
  MemoryStore store_;
  Story story_;
  StoryView view_{story_};
  std::unique_ptr<AlarmClock> clock_;
  Model model_;
  Figures* figures_ = nullptr;
  std::string failure_;

  // The user's settings as meant.
  TimeOfDay time_{7, 0, 0};
  std::array<std::int32_t, 7> settings_days_{};
  std::int32_t suptalk_ = 0;
  bool alarm_on_ = true;
  // The options as meant, and the ring the user skipped, which outlive a close.
  AlarmOptions options_;
  std::optional<TimePoint> skipped_;

  std::set<TimePoint> ticks_;
  // Every second near the changes, in the run that ticks so there; a step back leaves them.
  std::set<TimePoint> dense_;
  TimePoint first_tick_ = 0;
  std::multimap<TimePoint, Planned> actions_;
  std::map<std::string, std::vector<TimePoint>> changes_;
  TimePoint end_ = 0;
};

void YearSimulation::Fail(const std::string& what) {
  if (!Failed()) {
    failure_ = std::string(scenario_.zone) + " " + std::to_string(scenario_.year) + ", seed " +
               std::to_string(scenario_.seed) +
               (every_second_near_changes_ ? ", every second" : "") + ", zone now " + zone_ +
               ", at " + Describe(story_.now) + ": " + what;
  }
}

void YearSimulation::SetZone(const std::string& zone) {
  zone_ = zone;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
}

std::vector<TimePoint> YearSimulation::ChangesOf(const std::string& zone) {
  if (const auto found = changes_.find(zone); found != changes_.end()) {
    return found->second;
  }
  std::vector<TimePoint> changes;
  const TimePoint from = *calendar_.ToTimePoint({scenario_.year - 1, 12, 20, 0, 0, 0});
  for (TimePoint at = from; at < end_ + 20 * kDay; at += kQuarter) {
    TimePoint before = at;
    TimePoint after = at + kQuarter;
    if (WallSeconds(after) - after == WallSeconds(before) - before) {
      continue;
    }
    const TimePoint offset = WallSeconds(before) - before;
    while (after - before > 1) {
      const TimePoint middle = before + (after - before) / 2;
      (WallSeconds(middle) - middle == offset ? before : after) = middle;
    }
    changes.push_back(after);
  }
  return changes_.emplace(zone, changes).first->second;
}

bool YearSimulation::IsRing(TimePoint at) {
  const TimePoint day = WallDay(at);
  if (at == skipped_) {
    return false;
  }
  for (const TimePoint date : {day - 1, day}) {
    if (Allowed(date) && oracle_.RingOn(date, time_) == at) {
      return true;
    }
  }
  return false;
}

std::optional<TimePoint> YearSimulation::LatestRing(TimePoint first, TimePoint last) {
  std::optional<TimePoint> latest;
  for (TimePoint date = WallDay(last); date >= WallDay(first) - 1; --date) {
    if (!Allowed(date)) {
      continue;
    }
    if (const std::optional<TimePoint> ring = oracle_.RingOn(date, time_);
        ring && *ring >= first && *ring <= last && ring != skipped_) {
      latest = std::max(latest.value_or(*ring), *ring);
    }
  }
  return latest;
}

std::optional<TimePoint> YearSimulation::NextRing(TimePoint after) {
  if (!alarm_on_) {
    return std::nullopt;
  }
  std::optional<TimePoint> next;
  for (TimePoint date = WallDay(after) - 1; date < WallDay(after) + 30; ++date) {
    if (!Allowed(date)) {
      continue;
    }
    const std::optional<TimePoint> ring = oracle_.RingOn(date, time_);
    if (ring && *ring > after && !model_.rung.contains(*ring) && ring != skipped_ &&
        (!next || *ring < *next)) {
      next = ring;
    }
    if (next && date > WallDay(*next) + 1) {
      break;
    }
  }
  return next;
}

TimeOfDay YearSimulation::RandomTime(bool near_a_change, TimePoint around) {
  if (near_a_change) {
    // Mostly inside the gap or the fold of the change at `around`; else beside it.
    const TimePoint before = WallSeconds(around - 1) + 1;
    const TimePoint after = WallSeconds(around);
    const TimePoint size = std::abs(after - before);
    const TimePoint first = std::min(before, after);
    const TimePoint beside[] = {-3600, -1801, -1, 0, 1, 1800, 3600, 5400, 7199};
    // Away from home the zone may make no change there at all.
    const TimePoint shown = size > 0 && Chance(0.7) ? first + static_cast<TimePoint>(Below(size))
                                                    : before + beside[Below(std::size(beside))];
    const TimePoint of_day = ((shown % kDay) + kDay) % kDay;
    return {static_cast<int>(of_day / 3600), static_cast<int>(of_day / 60 % 60),
            static_cast<int>(of_day % 60)};
  }
  switch (Below(4)) {
    case 0:
      return {0, 0, 0};
    case 1:
      return {23, 59, static_cast<int>(Below(60))};
    default:
      return {static_cast<int>(Below(24)), static_cast<int>(Below(60)),
              static_cast<int>(Below(60))};
  }
}

void YearSimulation::Open(TimePoint at, std::optional<SystemStart> started_for) {
  story_.now = at;
  ClockServices services{
      .store = store_,
      .calendar = calendar_,
      .open_voice = [this] { return std::make_unique<StoryVoice>(story_); },
      .open_sound = [this] { return std::make_unique<StorySound>(story_); },
      .wall_clock =
          [this] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(story_.now)) + 300ms;
          },
      .pause = [](std::uint32_t) {},
      .open_wake_timer = [this] { return std::make_unique<StoryWakeTimer>(story_); },
      .process_started = at,
      .started_for = started_for,
  };
  clock_ = std::make_unique<AlarmClock>(std::move(services), view_);
  clock_->Initialise();
  model_ = Model{};
  model_.last_seen = at - 1;
  if (started_for && started_for->ring == SystemStart::Ring::kSnooze) {
    model_.snoozed_until = started_for->ring_at;
  } else if (started_for && started_for->ring_at - kLead < *model_.last_seen) {
    model_.last_seen = started_for->ring_at - kLead;
  }
  const LocalTimeFields loaded = calendar_.FieldsOf(clock_->settings().alarm_time);
  if (TimeOfDay{loaded.hour, loaded.minute, loaded.second} != time_) {
    Fail("the clock loaded the alarm at " + *ToUtf8(FormatTimeText(loaded)));
  }
  AlarmOptions expected = options_;
  expected.skipped_ring = static_cast<std::uint32_t>(skipped_.value_or(0));
  if (clock_->options() != expected) {
    Fail("the clock loaded other options than the close saved");
  }
  CheckAlarmAndSkip();
}

void YearSimulation::AcceptNewOptions(TimePoint at) {
  story_.now = at;
  const std::uint32_t snoozes[] = {1, 5, 10, 10, 10, 30, 60};
  options_.snooze_minutes = snoozes[Below(std::size(snoozes))];
  options_.ring_minutes = Chance(0.5) ? 0 : kRingMinutesChoices[Below(kRingMinutesChoices.size())];
  options_.fade_seconds = kFadeSecondsChoices[Below(kFadeSecondsChoices.size())];
  options_.ring_once = Chance(0.1) ? 1 : 0;
  // As the options dialog makes its result: the options it was given, edited.
  AlarmOptions edited = clock_->options();
  edited.snooze_minutes = options_.snooze_minutes;
  edited.ring_minutes = options_.ring_minutes;
  edited.fade_seconds = options_.fade_seconds;
  edited.ring_once = options_.ring_once;
  clock_->AcceptOptions(edited);
  story_.Tell("Options: snooze " + std::to_string(options_.snooze_minutes) + ", ring for " +
              std::to_string(options_.ring_minutes) + (options_.ring_once ? ", once" : ""));
}

void YearSimulation::RingEnded() {
  if (options_.ring_once == 1) {
    alarm_on_ = false;
  }
}

void YearSimulation::CheckAlarmAndSkip() {
  if ((clock_->settings().alarm_on == 1) != alarm_on_) {
    Fail(std::string("the alarm is ") + (alarm_on_ ? "off" : "on") + " where the model has it " +
         (alarm_on_ ? "on" : "off"));
  } else if (clock_->options().skipped_ring != skipped_.value_or(0)) {
    Fail("the clock skips " + Describe(clock_->options().skipped_ring) + " where the model skips " +
         (skipped_ ? Describe(*skipped_) : std::string("nothing")));
  }
}

void YearSimulation::AcceptNewSettings(TimePoint at, TimePoint change) {
  story_.now = at;
  time_ = RandomTime(change != 0, change);
  switch (Below(6)) {
    case 0:
      settings_days_.fill(1);
      break;
    case 1:
      settings_days_ = {1, 1, 1, 1, 1, 0, 0};
      break;
    case 2:
      settings_days_ = {};
      settings_days_[Below(7)] = 1;
      break;
    case 3:
      settings_days_ = {};
      break;
    default:
      for (std::int32_t& day : settings_days_) {
        day = Chance(0.5) ? 1 : 0;
      }
  }
  if (change != 0 && Chance(0.9)) {
    settings_days_[MondayFirst(WallDay(change))] = 1;
  }
  suptalk_ = Chance(0.5) ? 1 : 0;
  // As the settings dialog makes its result: the picked time onto the alarm time it was given.
  AlarmSettings edited = clock_->settings();
  edited.alarm_on = change != 0 || Chance(0.9) ? 1 : 0;
  alarm_on_ = edited.alarm_on == 1;
  edited.days = settings_days_;
  edited.suptalk = suptalk_;
  edited.alarm_time =
      WithTimeOfDay(edited.alarm_time, time_.hour, time_.minute, time_.second, calendar_).value();
  clock_->AcceptSettings(edited);
  const LocalTimeFields kept = calendar_.FieldsOf(clock_->settings().alarm_time);
  if (TimeOfDay{kept.hour, kept.minute, kept.second} != time_) {
    Fail("Settings OK kept " + *ToUtf8(FormatTimeText(kept)) + " for a time picked as " +
         std::to_string(time_.hour) + ":" + std::to_string(time_.minute) + ":" +
         std::to_string(time_.second));
  }
  ticks_.clear();
}

void YearSimulation::CheckRequest(TimePoint at) {
  std::optional<SystemStart> expected;
  if (const std::optional<TimePoint> alarm = NextRing(at)) {
    expected = SystemStart{SystemStart::Ring::kAlarm, *alarm};
  }
  if (model_.snoozed_until && (!expected || *model_.snoozed_until < expected->ring_at)) {
    expected = SystemStart{SystemStart::Ring::kSnooze, *model_.snoozed_until};
  }
  ++figures_->requests_checked;
  if (story_.request != expected) {
    const auto text = [](const std::optional<SystemStart>& start) {
      return start ? std::string(start->ring == SystemStart::Ring::kSnooze ? "snooze " : "alarm ") +
                         Describe(start->ring_at)
                   : std::string("none");
    };
    Fail("the system holds " + text(story_.request) + " where the next ring is " + text(expected));
  } else if (expected &&
             story_.request_start != std::max(story_.request_made, expected->ring_at - kLead)) {
    Fail("the system was asked to start the clock at " + Describe(story_.request_start) +
         " for a ring at " + Describe(expected->ring_at));
  }
}

void YearSimulation::Tick(TimePoint at) {
  story_.now = at;
  ++figures_->ticks;
  // What the model says this tick must do, in the engine's order: the hour, the alarm's own
  // second, the seconds not seen, the snooze.
  std::vector<std::string> spoken;
  std::vector<TimePoint> rings;
  std::vector<TimePoint> missed;
  const std::tm shown = WallFields(at);
  if (shown.tm_min > 0) {
    model_.hour_announced = false;
  }
  if (shown.tm_min == 0 && !model_.hour_announced && !(suptalk_ != 0 && shown.tm_hour <= 7)) {
    model_.hour_announced = true;
    spoken.push_back(std::to_string(shown.tm_hour) + " hours.");
  }
  const bool alarm_on = alarm_on_;
  if (alarm_on && IsRing(at) && (!model_.rung.contains(at) || model_.last_seen == at)) {
    model_.rung.insert(at);
    if (!model_.ringing) {
      model_.ringing = true;
      model_.snoozed_until.reset();
      rings.push_back(at);
    }
  }
  if (alarm_on && model_.last_seen && at > *model_.last_seen + 1 && !model_.ringing) {
    if (const std::optional<TimePoint> latest = LatestRing(*model_.last_seen + 1, at - 1);
        latest && !model_.rung.contains(*latest)) {
      model_.rung.insert(*latest);
      if (at - *latest > kLateLimit) {
        missed.push_back(*latest);
      } else {
        model_.ringing = true;
        model_.snoozed_until.reset();
        rings.push_back(*latest);
      }
    }
  }
  if (model_.snoozed_until && at >= *model_.snoozed_until) {
    const TimePoint due = *std::exchange(model_.snoozed_until, std::nullopt);
    if (at - due > kLateLimit) {
      missed.push_back(due);
    } else if (!model_.ringing) {
      model_.ringing = true;
      rings.push_back(due);
    }
  }
  if (!rings.empty()) {
    model_.ring_started = at;
    model_.ring_due = rings.front();
  }
  // Rung unanswered for its minutes, counted from the tick that started it.
  std::optional<TimePoint> unanswered;
  if (model_.ringing && options_.ring_minutes > 0 &&
      at - model_.ring_started >= static_cast<TimePoint>(options_.ring_minutes) * 60) {
    model_.ringing = false;
    unanswered = model_.ring_due;
    RingEnded();
  }
  // Its second gone by, the skipped ring is done with, as a ring that has rung.
  if (skipped_ && at > *skipped_) {
    model_.rung.insert(*std::exchange(skipped_, std::nullopt));
  }
  model_.last_seen = at;

  const int starts_before = story_.sound_starts;
  story_.spoken.clear();
  story_.missed.clear();
  story_.unanswered.clear();
  clock_->Tick();

  if (story_.spoken != spoken) {
    Fail("spoke " + ::testing::PrintToString(story_.spoken) + " where the model speaks " +
         ::testing::PrintToString(spoken));
  }
  for (const std::string& hour : story_.spoken) {
    story_.Tell("Speak " + hour);
  }
  figures_->hours_spoken += static_cast<int>(spoken.size());
  if (story_.sound_starts - starts_before != static_cast<int>(rings.size())) {
    Fail("started the sound " + std::to_string(story_.sound_starts - starts_before) +
         " times where the model rings " +
         (rings.empty() ? std::string("nothing") : "for " + Describe(rings.front())));
  } else if (!rings.empty()) {
    if (clock_->alarm_due() != rings.front()) {
      Fail("rang for " + Describe(clock_->alarm_due()) + " where the model rings for " +
           Describe(rings.front()));
    }
    story_.Tell("Ring for " + std::to_string(rings.front()));
    ++figures_->rings;
    figures_->rings_in_folds += oracle_.repeated_.contains(rings.front()) ? 1 : 0;
    figures_->rings_in_gaps += oracle_.skipped_.contains(rings.front()) ? 1 : 0;
    // The user answers it, or does not before the clock closes.
    const TimePoint after = 1 + static_cast<TimePoint>(Below(90));
    actions_.emplace(at + after, Planned{Chance(0.25) ? Action::kSnooze : Action::kStop});
  }
  if (story_.missed.size() != missed.size()) {
    Fail("reported " + std::to_string(story_.missed.size()) +
         " missed alarms where the model reports " + std::to_string(missed.size()) +
         (missed.empty() ? std::string() : ", the alarm of " + Describe(missed.front())));
  } else {
    for (std::size_t at_missed = 0; at_missed < missed.size(); ++at_missed) {
      const std::string time = *ToUtf8(FormatTimeText(calendar_.FieldsOf(missed[at_missed])));
      if (story_.missed[at_missed].find(time) == std::string::npos) {
        Fail("reported \"" + story_.missed[at_missed] + "\" for the alarm of " +
             Describe(missed[at_missed]));
      }
      story_.Tell("Missed " + std::to_string(missed[at_missed]));
      ++figures_->missed;
    }
  }
  if (story_.unanswered.size() != (unanswered ? 1u : 0u)) {
    Fail("told " + std::to_string(story_.unanswered.size()) +
         " rings unanswered where the model tells " + (unanswered ? "one" : "none"));
  } else if (unanswered) {
    const std::string time = *ToUtf8(FormatTimeText(calendar_.FieldsOf(*unanswered)));
    if (story_.unanswered.front().find(time) == std::string::npos) {
      Fail("told \"" + story_.unanswered.front() + "\" for the ring of " + Describe(*unanswered));
    }
    story_.Tell("Unanswered " + std::to_string(*unanswered));
    ++figures_->unanswered;
  }
  if (!story_.errors.empty()) {
    Fail("showed \"" + story_.errors.front() + "\"");
  }
  CheckAlarmAndSkip();
  CheckRequest(at);
}

void YearSimulation::ScheduleTicksAround(TimePoint after) {
  // The next whole local hour, and the two ticks after it that end its minute 0.
  for (TimePoint at = (after / kQuarter + 1) * kQuarter; at < after + 3 * 3600; at += kQuarter) {
    const std::tm shown = WallFields(at);
    if (shown.tm_min == 0 && shown.tm_sec == 0) {
      Schedule(after, {at, at + 1, at + 60});
      break;
    }
  }
  // The alarm's time of day on every day near, allowed or not: a day not allowed must stay
  // silent. The minute before, when the system's start is due.
  for (TimePoint date = WallDay(after) - 1; date <= WallDay(after) + 1; ++date) {
    if (const std::optional<TimePoint> ring = oracle_.RingOn(date, time_); ring && *ring > after) {
      Schedule(after, {*ring - kLead, *ring - 1, *ring, *ring + 1});
    }
  }
  const std::vector<TimePoint>& changes = ChangesOf(zone_);
  const auto next_change = std::upper_bound(changes.begin(), changes.end(), after);
  if (next_change != changes.end()) {
    Schedule(after, {*next_change - 1, *next_change, *next_change + 1});
  }
  if (model_.snoozed_until) {
    Schedule(after, {*model_.snoozed_until, *model_.snoozed_until + 1});
  }
  if (model_.ringing && options_.ring_minutes > 0) {
    Schedule(after, {model_.ring_started + static_cast<TimePoint>(options_.ring_minutes) * 60});
  }
  if (skipped_) {
    Schedule(after, {*skipped_ + 1});
  }
}

void YearSimulation::PlanDay(TimePoint from) {
  const auto at = [&] { return from + static_cast<TimePoint>(Below(kDay)); };
  if (Chance(0.15)) {
    // From a few seconds to three days, most of them short.
    const TimePoint span = static_cast<TimePoint>(std::exp(
        std::uniform_real_distribution<double>(std::log(2.0), std::log(3.0 * kDay))(random_)));
    actions_.emplace(at(), Planned{Action::kSuspend, span});
  }
  if (Chance(0.05)) {
    actions_.emplace(at(), Planned{Action::kStepBack, 1 + static_cast<TimePoint>(Below(3 * 3600))});
  }
  if (Chance(0.015)) {
    actions_.emplace(at(), Planned{Action::kMoveZone});
  }
  if (Chance(0.08)) {
    actions_.emplace(at(), Planned{Action::kClose});
  }
  if (Chance(0.05)) {
    actions_.emplace(at(), Planned{Action::kSettings});
  }
  if (Chance(0.04)) {
    actions_.emplace(at(), Planned{Action::kOptions});
  }
  if (Chance(0.1)) {
    actions_.emplace(at(), Planned{Action::kSkip});
  }
}

void YearSimulation::CloseAndRestart(TimePoint at) {
  story_.now = at;
  clock_->Close();
  const AlarmSettings saved = [&] {
    AlarmSettings loaded;
    LoadSettings(store_, calendar_, loaded);
    return loaded;
  }();
  const LocalTimeFields kept = calendar_.FieldsOf(saved.alarm_time);
  if (TimeOfDay{kept.hour, kept.minute, kept.second} != time_) {
    Fail("the close saved the alarm at " + *ToUtf8(FormatTimeText(kept)));
  }
  clock_.reset();
  ++figures_->restarts;
  if (Chance(0.2)) {
    SetZone(kZonePool[Below(std::size(kZonePool))]);
    story_.Tell("Closed, then moved to " + zone_);
    actions_.emplace(at + 1 + static_cast<TimePoint>(Below(7 * kDay)), Planned{Action::kMoveHome});
  }
  const std::optional<SystemStart> request = story_.request;
  TimePoint restart = at + 1 + static_cast<TimePoint>(Below(2 * kDay));
  std::optional<SystemStart> started_for;
  if (request && (restart >= story_.request_start || Chance(0.6))) {
    // The system starts it, now and then late (the computer woke late, or was off).
    restart = std::max(at + 1, story_.request_start) +
              (Chance(0.3) ? static_cast<TimePoint>(Below(1800)) : 0);
    started_for = request;
  } else if (request && Chance(0.5)) {
    // The user logs in just before the ring the system was asked for, and the log-in is slow.
    restart = std::max(at + 1, request->ring_at - static_cast<TimePoint>(Below(8)));
  }
  story_.Tell("Restart" + std::string(started_for ? " by the system" : ""));
  ticks_.clear();
  // A loaded log-in: seconds from the process's start to its first tick.
  const TimePoint first_tick = restart + static_cast<TimePoint>(Below(9));
  Open(restart, started_for);
  ticks_.insert(first_tick);
  first_tick_ = first_tick;
}

void YearSimulation::Act(TimePoint at, const Planned& planned) {
  story_.now = at;
  // The next second's tick follows what the user did, as every second's does.
  ticks_.insert(at + 1);
  switch (planned.action) {
    case Action::kStop:
      if (model_.ringing || model_.snoozed_until) {
        model_.ringing = false;
        model_.snoozed_until.reset();
        RingEnded();
        clock_->StopSound();
        story_.Tell("Stop");
        CheckAlarmAndSkip();
      }
      break;
    case Action::kSnooze:
      if (model_.ringing) {
        const TimePoint snooze = static_cast<TimePoint>(options_.snooze_minutes) * 60;
        model_.ringing = false;
        model_.snoozed_until = at + snooze;
        clock_->Snooze();
        story_.Tell("Snooze");
        actions_.emplace(at + snooze + 30, Planned{Action::kStop});
      }
      break;
    case Action::kOptions:
      AcceptNewOptions(at);
      CheckRequest(at);
      break;
    case Action::kSkip: {
      // The entry names the skipped ring, or the next; greyed when there is none.
      const std::optional<TimePoint> next = skipped_ ? skipped_ : NextRing(at);
      if (!next) {
        break;
      }
      skipped_ = skipped_ ? std::nullopt : next;
      figures_->skipped += skipped_ ? 1 : 0;
      clock_->menu().Choose(WindowMenu::kSkipNextAlarm);
      story_.Tell((skipped_ ? "Skip " : "Skip no more ") + std::to_string(*next));
      CheckAlarmAndSkip();
      CheckRequest(at);
      break;
    }
    case Action::kSuspend:
      story_.Tell("Suspend for " + std::to_string(planned.amount));
      ticks_.erase(ticks_.lower_bound(at), ticks_.upper_bound(at + planned.amount));
      dense_.erase(dense_.lower_bound(at), dense_.upper_bound(at + planned.amount));
      actions_.erase(actions_.upper_bound(at), actions_.upper_bound(at + planned.amount));
      ticks_.insert(at + planned.amount);
      if (model_.ringing) {
        actions_.emplace(at + planned.amount + 5, Planned{Action::kStop});
      }
      break;
    case Action::kStepBack:
      story_.Tell("Stepped back by " + std::to_string(planned.amount));
      story_.now = at - planned.amount;
      ticks_.clear();
      ticks_.insert(story_.now + 1);
      break;
    case Action::kMoveZone:
    case Action::kMoveHome:
      SetZone(planned.action == Action::kMoveHome ? scenario_.zone
                                                  : kZonePool[Below(std::size(kZonePool))]);
      story_.Tell("Moved to " + zone_);
      ticks_.clear();
      if (planned.action == Action::kMoveZone) {
        actions_.emplace(at + 1 + static_cast<TimePoint>(Below(7 * kDay)),
                         Planned{Action::kMoveHome});
      }
      break;
    case Action::kClose:
      CloseAndRestart(at);
      break;
    case Action::kSettings:
      AcceptNewSettings(at, planned.amount);
      story_.Tell("Settings OK");
      CheckRequest(at);
      ticks_.insert(at + 1);
      break;
  }
}

const Story& YearSimulation::Run(Figures& figures) {
  figures_ = &figures;
  SetZone(scenario_.zone);
  const TimePoint start = *calendar_.ToTimePoint({scenario_.year, 1, 1, 0, 0, 0}) - 3600;
  end_ = *calendar_.ToTimePoint({scenario_.year + 1, 1, 1, 0, 0, 0});
  EnsureStoredDefaults(store_);
  AlarmSettings first;
  first.alarm_on = 1;
  first.talk = 1;
  first.sound_file = u"bell.mp3";
  settings_days_.fill(1);
  time_ = RandomTime(false, start);
  first.days = settings_days_;
  first.alarm_time =
      *AlarmTimePoint(calendar_, {scenario_.year, 1, 1, time_.hour, time_.minute, time_.second});
  SaveSettings(store_, calendar_, first);
  SaveOptions(store_, options_);
  Open(start, std::nullopt);
  ticks_.insert(start);
  // Settings OK on each day of a change, near the change: a time inside it picked that day.
  for (const TimePoint change : ChangesOf(zone_)) {
    if (change > start && change < end_) {
      actions_.emplace(change - static_cast<TimePoint>(Below(6 * 3600)),
                       Planned{Action::kSettings, change});
      ++figures.changes;
      if (every_second_near_changes_) {
        for (TimePoint at = change - 2 * 3600; at < change + 2 * 3600; ++at) {
          dense_.insert(at);
        }
      }
    }
  }
  TimePoint next_plan = start;
  while (!Failed()) {
    const TimePoint now = story_.now;
    ticks_.erase(ticks_.begin(), ticks_.upper_bound(now));
    ScheduleTicksAround(now);
    // Not before a started clock's first tick, which a loaded log-in delays.
    const auto dense = dense_.upper_bound(std::max(now, first_tick_ - 1));
    const TimePoint tick =
        std::min(ticks_.empty() ? end_ : *ticks_.begin(), dense == dense_.end() ? end_ : *dense);
    const TimePoint action = actions_.empty() ? end_ : actions_.begin()->first;
    if (std::min({tick, action, next_plan}) >= end_) {
      break;
    }
    if (next_plan <= std::min(tick, action)) {
      // Days that a suspend passed over have nothing to plan.
      if (next_plan + kDay > now) {
        PlanDay(next_plan);
      }
      next_plan += kDay;
    } else if (tick <= action) {
      ticks_.erase(tick);
      Tick(tick);
    } else if (action > now) {
      // The user acts in a second that the clock has shown, as a clock that ticks every second
      // has: an alarm moved into the seconds jumped over must not count them as unseen.
      Tick(action);
    } else {
      const Planned planned = actions_.begin()->second;
      actions_.erase(actions_.begin());
      Act(std::max(action, now), planned);
    }
  }
  clock_.reset();
  ++figures.zone_years;
  return story_;
}

// The zones and years, with several changes a year (Casablanca's Ramadan), a half-hour change,
// a two-hour change, no change at all beside an odd offset, and a day that never was (Apia).
const Scenario kScenarios[] = {
    {"Europe/Prague", 2027, 1},        {"Europe/Prague", 2026, 2},
    {"America/New_York", 2027, 3},     {"Australia/Lord_Howe", 2027, 4},
    {"Antarctica/Troll", 2025, 5},     {"Asia/Kathmandu", 2027, 6},
    {"Africa/Casablanca", 2027, 7},    {"Pacific/Apia", 2011, 8},
    {"Europe/Prague", 2028, 9},        {"America/New_York", 2026, 10},
    {"Europe/Prague", 2027, 11},       {"America/New_York", 2027, 12},
    {"Australia/Lord_Howe", 2026, 13}, {"Antarctica/Troll", 2026, 14},
    {"Africa/Casablanca", 2026, 15},   {"Pacific/Apia", 2011, 16},
    {"Europe/Prague", 2029, 17},       {"Australia/Lord_Howe", 2028, 18},
    {"Antarctica/Troll", 2027, 19},    {"Africa/Casablanca", 2028, 20},
};

TEST(YearSimulationTest, EachAllowedDayRingsOnceAtTheRulesSecondThroughEveryChange) {
  Figures figures;
  const auto started = std::chrono::steady_clock::now();
  for (const Scenario& scenario : kScenarios) {
    YearSimulation simulation(scenario, false);
    simulation.Run(figures);
    ASSERT_EQ(simulation.failure(), "");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::ostringstream summary;
  summary << "year simulation: " << figures.zone_years << " zone-years, " << std::size(kZonePool)
          << " zones, " << figures.changes << " clock changes, " << figures.ticks << " ticks, "
          << figures.rings << " rings (" << figures.rings_in_gaps << " of a skipped time, "
          << figures.rings_in_folds << " of a repeated one), " << figures.missed
          << " missed alarms, " << figures.unanswered << " rung unanswered, " << figures.skipped
          << " skipped, " << figures.requests_checked << " requests checked, "
          << figures.hours_spoken << " hours spoken, " << figures.restarts << " restarts, in "
          << seconds << " s";
  std::cout << summary.str() << "\n";
  if (const char* figures_file = std::getenv("TOCKWELL_SIMULATION_FIGURES")) {
    std::ofstream(figures_file) << summary.str() << "\n";
  }
}

// Ticks every second through the four hours around each change tell the same story as ticks at
// the instants where something can happen: jumping the seconds between is no shortcut.
TEST(YearSimulationTest, TickingEverySecondNearTheChangesTellsTheSameStory) {
  // The first ten: every zone and kind of change once.
  for (const Scenario& scenario : std::span(kScenarios).first(10)) {
    Figures sparse_figures;
    Figures dense_figures;
    YearSimulation sparse(scenario, false);
    YearSimulation dense(scenario, true);
    const Story& sparse_story = sparse.Run(sparse_figures);
    const Story& dense_story = dense.Run(dense_figures);
    ASSERT_EQ(sparse.failure(), "");
    ASSERT_EQ(dense.failure(), "");
    const std::size_t common = std::min(sparse_story.events.size(), dense_story.events.size());
    for (std::size_t at = 0; at < common; ++at) {
      ASSERT_EQ(sparse_story.events[at], dense_story.events[at])
          << scenario.zone << " " << scenario.year << " seed " << scenario.seed << ", event " << at
          << ": " << sparse_story.events[at].what << " at " << Describe(sparse_story.events[at].at)
          << " against " << dense_story.events[at].what << " at "
          << Describe(dense_story.events[at].at);
    }
    ASSERT_EQ(sparse_story.events.size(), dense_story.events.size()) << scenario.zone;
  }
}

}  // namespace
}  // namespace tockwell::testing
#endif
