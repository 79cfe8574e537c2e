/*
 * Finds render endpoints through the system's device enumerator, which is created once and kept
 * for the object's life. DefaultRender gives an id that Open takes to look the device up afresh
 * and activate its volume control. COM must already be entered on the calling thread.
 */
#include "platform/system/endpoint_volumes.h"

#include <mmdeviceapi.h>

#include <string>

#include "platform/system/system_error_text.h"

namespace tockwell {
namespace {

using Microsoft::WRL::ComPtr;

struct TaskMemoryFree {
  // GetId allocates the text with COM's task allocator, so it must be freed there.
  void operator()(wchar_t* text) const noexcept { ::CoTaskMemFree(text); }
};

class SystemEndpointVolumes final : public EndpointVolumes {
 public:
  SystemEndpointVolumes() {
    ThrowIfFailed(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(&enumerator_)),
                  "the system's sound devices could not be listed");
  }

  std::wstring DefaultRender() override {
    ComPtr<IMMDevice> device;
    ThrowIfFailed(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, &device),
                  "the system has no sound output");
    wchar_t* id = nullptr;
    const HRESULT result = device->GetId(&id);
    // Owned before the result is checked, so that a throw frees it too.
    const std::unique_ptr<wchar_t, TaskMemoryFree> owned(id);
    ThrowIfFailed(result, "the sound output has no name");
    // Copied into the returned string before the owner frees it.
    return owned.get();
  }

  ComPtr<IAudioEndpointVolume> Open(const std::wstring& id) override {
    ComPtr<IMMDevice> device;
    ThrowIfFailed(enumerator_->GetDevice(id.c_str(), &device), "the sound output is gone");
    ComPtr<IAudioEndpointVolume> volume;
    ThrowIfFailed(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_INPROC_SERVER, nullptr,
                                   reinterpret_cast<void**>(volume.GetAddressOf())),
                  "the sound output has no volume control");
    return volume;
  }

 private:
  ComPtr<IMMDeviceEnumerator> enumerator_;
};

}  // namespace

std::unique_ptr<EndpointVolumes> OpenSystemEndpointVolumes() {
  return std::make_unique<SystemEndpointVolumes>();
}

}  // namespace tockwell
