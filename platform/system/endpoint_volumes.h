#pragma once

#include <windows.h>

#include <endpointvolume.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>

namespace tockwell {

// Where the render endpoints' volume controls come from: the system's device enumerator, or a
// test's fake endpoints in its place. Made and used on one thread, inside its COM apartment.
class EndpointVolumes {
 public:
  virtual ~EndpointVolumes() = default;
  // The id of the default render endpoint of the console role, where a stream opened without a
  // device plays. Throws TockwellError when there is none.
  virtual std::wstring DefaultRender() = 0;
  // The endpoint's volume control; throws TockwellError when the endpoint is gone.
  virtual Microsoft::WRL::ComPtr<IAudioEndpointVolume> Open(const std::wstring& id) = 0;
};

using EndpointVolumesFactory = std::function<std::unique_ptr<EndpointVolumes>()>;

// The system's own, through IMMDeviceEnumerator; throws TockwellError when it cannot be had.
std::unique_ptr<EndpointVolumes> OpenSystemEndpointVolumes();

}  // namespace tockwell
