#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tockwell {

// What the clock needs of the sound system while it is open: loop one file, and stop it.
// Opening the sound system is constructing one; closing it is destroying it.
class AlarmSound {
 public:
  virtual ~AlarmSound() = default;
  // True when the file plays in a loop right after the start.
  virtual bool Start(const std::u16string& path) = 0;
  // Harmless when nothing plays.
  virtual void Stop() = 0;
};

using AlarmSoundFactory = std::function<std::unique_ptr<AlarmSound>()>;

}  // namespace tockwell
