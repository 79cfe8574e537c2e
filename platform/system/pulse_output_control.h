#pragma once

#include <memory>
#include <string>

#include "platform/system/output_control.h"

namespace tockwell {

// The sound server's sinks through PulseAudio's own client library (PipeWire's Pulse server
// answers the same), on a main loop run by the calling thread only while it waits for an answer.
// The default output is the server's default sink, where a stream opened without a device (the
// alarm player's) plays. `server` is an address as PULSE_SERVER takes it; empty, the library's
// own choice (PULSE_SERVER, the client configuration, the user's runtime folder). Never starts a
// server. Throws TockwellError when the library is missing or the server cannot be reached.
std::unique_ptr<OutputControl> ConnectPulseOutput(const std::string& server = "");

}  // namespace tockwell
