#pragma once

#include <cstdint>
#include <optional>

namespace tockwell {

// Seconds since 1970-01-01 00:00:00 UTC.
using TimePoint = std::int64_t;

// Local time of one instant; every field is -1 when the instant cannot be converted.
struct LocalTimeFields {
  std::int32_t hour = -1;
  std::int32_t minute = -1;
  std::int32_t second = -1;
  std::int32_t weekday = -1;  // 0 = Sunday

  friend bool operator==(const LocalTimeFields&, const LocalTimeFields&) = default;
};

// A broken-down local calendar date and time of day; month 1..12.
struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The system's conversion to local time (the machine's zone, with the DST rule of that instant).
LocalTimeFields LocalTimeFieldsOf(TimePoint time_point);

// The seam through which the settings passes see the calendar, so tests can fix "today".
class LocalCalendar {
 public:
  virtual ~LocalCalendar() = default;
  // The current local date and time.
  virtual LocalDateTime Now() const = 0;
  // Local date and time to a time point, DST left to the conversion; nothing when it fails.
  virtual std::optional<TimePoint> ToTimePoint(const LocalDateTime& local) const = 0;
  // The local hour, minute, second and weekday of a time point.
  virtual LocalTimeFields FieldsOf(TimePoint time_point) const = 0;
  // The local date and time of day of a time point; nothing when it cannot be converted.
  virtual std::optional<LocalDateTime> DateTimeOf(TimePoint time_point) const = 0;
};

// The real clock and the C library's conversions.
class SystemCalendar final : public LocalCalendar {
 public:
  LocalDateTime Now() const override;
  std::optional<TimePoint> ToTimePoint(const LocalDateTime& local) const override;
  LocalTimeFields FieldsOf(TimePoint time_point) const override;
  std::optional<LocalDateTime> DateTimeOf(TimePoint time_point) const override;
};

// The current instant, read once per tick.
TimePoint CurrentTimePoint();

// Makes the conversions above follow a change of the machine's time zone: the zone file
// replaced (/etc/localtime, or the file that TZ names) or TZ itself changed. The C library reads
// the zone once and keeps it; this costs a stat of the zone file when nothing changed.
void FollowTimeZoneChanges();

}  // namespace tockwell
