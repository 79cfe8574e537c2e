#include "core/system_start.h"

namespace tockwell {

std::string SystemStartArgument(const SystemStart& start) {
  const std::string_view option =
      start.ring == SystemStart::Ring::kSnooze ? kSnoozeOption : kAlarmOption;
  return std::string(option) + "=" + std::to_string(start.ring_at);
}

std::optional<TimePoint> StartInstantOf(std::string_view digits) {
  constexpr std::size_t kMostDigits = 12;
  if (digits.empty() || digits.size() > kMostDigits) {
    return std::nullopt;
  }
  TimePoint instant = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    instant = instant * 10 + (c - '0');
  }
  if (instant > kLatestStartInstant) {
    return std::nullopt;
  }
  return instant;
}

}  // namespace tockwell
