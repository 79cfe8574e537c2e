#include "app/linux/termination_signals.h"

#include <csignal>
#include <cstdio>
#include <utility>

#include <glib-unix.h>

namespace tockwell {

TerminationSignals::TerminationSignals(std::function<void()> on_signal)
    : on_signal_(std::move(on_signal)) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    sources_.push_back(g_unix_signal_add(signal, &TerminationSignals::Dispatch, this));
  }
}

TerminationSignals::~TerminationSignals() {
  for (const unsigned source : sources_) {
    g_source_remove(source);
  }
}

// Called by GLib from the main loop, never from the signal handler itself. Nothing may unwind
// into GLib's C frames.
int TerminationSignals::Dispatch(void* self) {
  try {
    static_cast<TerminationSignals*>(self)->on_signal_();
  } catch (...) {
    std::fputs("MFCTockwell: the termination request failed\n", stderr);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace tockwell
