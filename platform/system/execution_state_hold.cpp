/*
 * Turns a hold's level into execution state flags for the calling thread, and clears them at
 * destruction if the last level was not kNone.
 */
#include "platform/system/execution_state_hold.h"

#include <utility>

namespace tockwell {

ExecutionStateHold::ExecutionStateHold(ExecutionStateCall set) : set_(std::move(set)) {}

ExecutionStateHold::~ExecutionStateHold() {
  if (level_ != Level::kNone) {
    set_(ES_CONTINUOUS);
  }
}

void ExecutionStateHold::Hold(Level level) {
  EXECUTION_STATE state = ES_CONTINUOUS;
  if (level != Level::kNone) {
    state |= ES_SYSTEM_REQUIRED;
  }
  // Added to the system flag above, so this level sets both.
  if (level == Level::kSystemAndDisplay) {
    state |= ES_DISPLAY_REQUIRED;
  }
  // ES_CONTINUOUS alone clears what an earlier call set.
  set_(state);
  level_ = level;
}

}  // namespace tockwell
