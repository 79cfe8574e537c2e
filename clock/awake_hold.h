#pragma once

#include <functional>
#include <memory>

namespace tockwell {

// Keeps the computer from sleeping (and the screen from blanking) for idleness while the clock
// needs it. Each call replaces the one before; every call returns at once.
class AwakeHold {
 public:
  enum class Level {
    kNone,
    // The computer stays on: woken for an alarm, it must not fall asleep again before the ring.
    kSystem,
    // The computer and its screen stay on: the alarm rings.
    kSystemAndDisplay,
  };

  virtual ~AwakeHold() = default;
  virtual void Hold(Level level) = 0;
};

using AwakeHoldFactory = std::function<std::unique_ptr<AwakeHold>()>;

}  // namespace tockwell
