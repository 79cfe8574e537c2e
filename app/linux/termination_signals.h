#pragma once

#include <functional>
#include <vector>

namespace tockwell {

// Turns SIGTERM, SIGHUP and SIGINT into a call on the main loop. GLib's signal sources do the
// async-signal-safe part (the handler only wakes the loop), so the callback may use any
// toolkit call and runs inside whichever modal loop is active. The signals get their default
// action back when this object goes.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> on_signal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  static int Dispatch(void* self);

  std::function<void()> on_signal_;
  std::vector<unsigned> sources_;
};

}  // namespace tockwell
