#pragma once

#include <windows.h>

#include <functional>

#include "clock/awake_hold.h"

namespace tockwell {

// SetThreadExecutionState, or a test's recorder in its place.
using ExecutionStateCall = std::function<EXECUTION_STATE(EXECUTION_STATE)>;

// The thread's execution state: the system stays on (and the display too) while it is set. It
// belongs to the calling thread, so every Hold and the destructor must run on one thread that
// lives as long as the hold: the window's.
class ExecutionStateHold final : public AwakeHold {
 public:
  explicit ExecutionStateHold(ExecutionStateCall set = ::SetThreadExecutionState);
  // Clears what is held.
  ~ExecutionStateHold() override;
  ExecutionStateHold(const ExecutionStateHold&) = delete;
  ExecutionStateHold& operator=(const ExecutionStateHold&) = delete;

  void Hold(Level level) override;

 private:
  ExecutionStateCall set_;
  Level level_ = Level::kNone;
};

}  // namespace tockwell
