#pragma once

#include "core/local_time.h"

namespace tockwell::testing {

// The system's conversions with a "now" that the test chooses.
class FixedCalendar final : public LocalCalendar {
 public:
  explicit FixedCalendar(LocalDateTime now) : now_(now) {}

  LocalDateTime Now() const override { return now_; }
  std::optional<TimePoint> ToTimePoint(const LocalDateTime& local) const override {
    return system_.ToTimePoint(local);
  }
  LocalTimeFields FieldsOf(TimePoint time_point) const override {
    return system_.FieldsOf(time_point);
  }
  std::optional<LocalDateTime> DateTimeOf(TimePoint time_point) const override {
    return system_.DateTimeOf(time_point);
  }

 private:
  LocalDateTime now_;
  SystemCalendar system_;
};

}  // namespace tockwell::testing
