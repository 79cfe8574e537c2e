#include "local_time.h"

#include <chrono>
#include <ctime>

namespace tockwell {

namespace {

bool ToLocalTm(TimePoint time_point, std::tm& out) {
#ifdef _WIN32
  __time64_t value = time_point;
  return _localtime64_s(&out, &value) == 0;
#else
  std::time_t value = static_cast<std::time_t>(time_point);
  if (static_cast<TimePoint>(value) != time_point) {
    return false;
  }
  return localtime_r(&value, &out) != nullptr;
#endif
}

}  // namespace

LocalTimeFields LocalTimeFieldsOf(TimePoint time_point) {
  std::tm local{};
  if (!ToLocalTm(time_point, local)) {
    return LocalTimeFields{};
  }
  return LocalTimeFields{local.tm_hour, local.tm_min, local.tm_sec, local.tm_wday};
}

LocalDateTime SystemCalendar::Now() const {
  return DateTimeOf(CurrentTimePoint()).value_or(LocalDateTime{});
}

std::optional<LocalDateTime> SystemCalendar::DateTimeOf(TimePoint time_point) const {
  std::tm local{};
  if (!ToLocalTm(time_point, local)) {
    return std::nullopt;
  }
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<TimePoint> SystemCalendar::ToTimePoint(const LocalDateTime& local) const {
  std::tm broken_down{};
  broken_down.tm_year = local.year - 1900;
  broken_down.tm_mon = local.month - 1;
  broken_down.tm_mday = local.day;
  broken_down.tm_hour = local.hour;
  broken_down.tm_min = local.minute;
  broken_down.tm_sec = local.second;
  broken_down.tm_isdst = -1;
#ifdef _WIN32
  __time64_t result = _mktime64(&broken_down);
#else
  std::time_t result = std::mktime(&broken_down);
#endif
  if (result == -1) {
    return std::nullopt;
  }
  return static_cast<TimePoint>(result);
}

LocalTimeFields SystemCalendar::FieldsOf(TimePoint time_point) const {
  return LocalTimeFieldsOf(time_point);
}

TimePoint CurrentTimePoint() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tockwell
