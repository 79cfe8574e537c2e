/*
 * Reads and sets the master volume and mute of a sound output through COM. Each call names its
 * output by the endpoint's id in UTF-8, and the control opened for that id is kept until a call
 * names another one. Reads and changes all reach the endpoint through that one cached control, so
 * they share its state without a lock and belong on the thread that made the object.
 */
#include "platform/system/endpoint_output_control.h"

#include <objbase.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/tockwell_error.h"
#include "platform/system/system_error_text.h"

namespace tockwell {
namespace {

using Microsoft::WRL::ComPtr;

// The thread's own apartment, left as the control goes.
class MultithreadedApartment {
 public:
  MultithreadedApartment() {
    // A throw here leaves the destructor unrun, so a failed entry is not matched by
    // CoUninitialize. S_FALSE, for a thread already in such an apartment, is a success and does
    // need that match.
    ThrowIfFailed(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), "COM could not be entered");
  }
  ~MultithreadedApartment() { ::CoUninitialize(); }
  MultithreadedApartment(const MultithreadedApartment&) = delete;
  MultithreadedApartment& operator=(const MultithreadedApartment&) = delete;
};

class EndpointOutputControl final : public OutputControl {
 public:
  explicit EndpointOutputControl(const EndpointVolumesFactory& open_endpoints)
      : endpoints_(open_endpoints()) {}

  // The audio service tells a control of an endpoint that has gone by its answers.
  bool StillConnected() override { return true; }

  std::string DefaultOutput() override {
    // An id that does not convert to UTF-8 comes back as an empty name.
    return ToUtf8(std::u16string(Utf16(endpoints_->DefaultRender()))).value_or("");
  }

  OutputVolume Read(const std::string& output) override {
    IAudioEndpointVolume& volume = Volume(output);
    BOOL muted = FALSE;
    float level = 0.0F;
    ThrowIfFailed(volume.GetMute(&muted), "the sound output did not say whether it is muted");
    ThrowIfFailed(volume.GetMasterVolumeLevelScalar(&level),
                  "the sound output did not say its volume");
    // One channel, which is the count SetChannels insists on.
    return OutputVolume{muted != FALSE, {level}};
  }

  void SetMute(const std::string& output, bool muted) override {
    ThrowIfFailed(Volume(output).SetMute(muted ? TRUE : FALSE, nullptr),
                  "the sound output refused to change the mute");
  }

  void SetChannels(const std::string& output, const std::vector<double>& channels) override {
    if (channels.size() != 1) {
      throw TockwellError(kResultInvalidArgument, "the sound output has one master volume");
    }
    // The scalar's range is 0 to 1: a wanted 1.2 is set as 1.0.
    const float level = static_cast<float>(std::clamp(channels.front(), 0.0, 1.0));
    ThrowIfFailed(Volume(output).SetMasterVolumeLevelScalar(level, nullptr),
                  "the sound output refused to change the volume");
  }

 private:
  static std::u16string_view Utf16(const std::wstring& text) {
    // wchar_t has 16 bits on Windows. The view borrows the text, so it must be copied before the
    // text goes.
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
  }

  // The control of the endpoint named, opened at its first use.
  IAudioEndpointVolume& Volume(const std::string& output) {
    // Both members change only after Open has returned, so a throw from it leaves the earlier
    // control paired with its own id.
    if (!volume_ || output != output_) {
      const std::u16string id = FromUtf8(output);
      volume_ = endpoints_->Open(std::wstring(id.begin(), id.end()));
      output_ = output;
    }
    // A null control is not kept as an answer: the next call opens the endpoint again.
    if (!volume_) {
      throw TockwellError(kResultFail, "the sound output has no volume control");
    }
    return *volume_.Get();
  }

  // First, so that COM is entered before the endpoints open and left after they have gone.
  MultithreadedApartment apartment_;
  std::unique_ptr<EndpointVolumes> endpoints_;
  std::string output_;
  ComPtr<IAudioEndpointVolume> volume_;
};

}  // namespace

std::unique_ptr<OutputControl> ConnectEndpointOutput(const EndpointVolumesFactory& open_endpoints) {
  return std::make_unique<EndpointOutputControl>(open_endpoints);
}

}  // namespace tockwell
