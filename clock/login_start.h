#pragma once

#include <functional>
#include <memory>

namespace tockwell {

// The system's own list of programs that start when the user logs in, as far as this program
// is concerned. Not a setting of the clock: the user may change it elsewhere at any time.
class LoginStart {
 public:
  virtual ~LoginStart() = default;
  // Whether the running program will start at the next log-in, as the system sees it now.
  virtual bool Enabled() const = 0;
  // Throws TockwellError with the reason when the system's list cannot be changed.
  virtual void Enable() = 0;
  virtual void Disable() = 0;
};

using LoginStartFactory = std::function<std::unique_ptr<LoginStart>()>;

}  // namespace tockwell
