#include "platform/system/process_start.h"

namespace tockwell {
namespace {

// Read while the program's static objects are made, before the toolkit starts: by the program's
// own clock, which is the one its ticks read (a clock faked for a test fakes both).
const TimePoint kProcessStart = CurrentTimePoint();

}  // namespace

std::optional<TimePoint> ProcessStartInstant() {
  return kProcessStart;
}

}  // namespace tockwell
