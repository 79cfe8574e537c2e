#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tockwell {

// The ring's gain asked for: 0 (silent) to 1 (the sound's own level), linear in amplitude. Set
// from any thread and read on SDL's mixing thread, which must never wait for a lock.
class RingVolume {
 public:
  // Outside 0..1, the nearer end; a level that is no number leaves the one asked before.
  void Set(double level) noexcept {
    if (!std::isnan(level)) {
      level_.store(std::clamp(level, 0.0, 1.0), std::memory_order_relaxed);
    }
  }
  double Get() const noexcept { return level_.load(std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<double>::is_always_lock_free);
  std::atomic<double> level_{1.0};
};

}  // namespace tockwell
