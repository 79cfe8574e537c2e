#pragma once

#include <memory>

#include "platform/system/endpoint_volumes.h"
#include "platform/system/output_control.h"

namespace tockwell {

// The render endpoints' master volume and mute (IAudioEndpointVolume) as the output loudness
// uses them: one channel, the master volume's scalar. The control enters a multi-threaded COM
// apartment on the thread that makes it, for as long as it lives, and opens the endpoints there.
// Every call waits on the system's audio service, which answers from its own threads. Throws
// TockwellError when COM or the endpoints cannot be had.
std::unique_ptr<OutputControl> ConnectEndpointOutput(
    const EndpointVolumesFactory& open_endpoints = OpenSystemEndpointVolumes);

}  // namespace tockwell
