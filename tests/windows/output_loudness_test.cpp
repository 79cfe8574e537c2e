/*
 * Checks that a ring raises a quiet or muted output endpoint and that the endpoint is put back
 * afterwards, with a fake endpoint and then with the system's own. Endpoint is the state that the
 * test and the fake COM control share under a mutex; FakeEndpoints hands out controls over it, and
 * the fixture passes a factory for them to ThreadedOutputLoudness. The work is done on another
 * thread, so a test calls Raise, waits until the change shows, and only then calls Restore.
 * Captured error output is read after the loudness object is gone.
 */
#include <windows.h>

#include <endpointvolume.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/tockwell_error.h"
#include "platform/system/endpoint_output_control.h"
#include "platform/system/endpoint_volumes.h"
#include "platform/system/system_requests.h"
#include "platform/system/threaded_output_loudness.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;
using Microsoft::WRL::ComPtr;

// How long a test lets the thread finish what it was asked: the fake answers at once, but Wine
// on a busy machine may take its time to run the thread at all.
constexpr auto kPatience = 30000ms;

// One endpoint's master volume and mute, as every control of it sees them.
struct Endpoint {
  std::mutex mutex;
  bool muted = false;
  float level = 1.0F;
  // What SetMute answers; the other calls succeed.
  HRESULT set_mute_answer = S_OK;

  // Mute and level are read under one lock, so a waiting test compares a pair that was true at one
  // moment.
  std::pair<bool, float> State() {
    const std::lock_guard lock(mutex);
    return {muted, level};
  }
  void Set(bool now_muted, float now_level) {
    const std::lock_guard lock(mutex);
    muted = now_muted;
    level = now_level;
  }
};

// An endpoint's volume control as the audio service hands it out; only what the loudness calls
// does anything.
class FakeEndpointVolume final : public IAudioEndpointVolume {
 public:
  explicit FakeEndpointVolume(std::shared_ptr<Endpoint> endpoint)
      : endpoint_(std::move(endpoint)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == __uuidof(IUnknown) || id == __uuidof(IAudioEndpointVolume)) {
      AddRef();
      *object = static_cast<IAudioEndpointVolume*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local, since references_ no longer exists once the object has
    // deleted itself.
    const ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(FLOAT level, LPCGUID) override {
    // A level outside 0 to 1 is refused and changes nothing, so a loudness that asked for one
    // would leave the test waiting for its expected state in vain.
    if (level < 0.0F || level > 1.0F) {
      return E_INVALIDARG;
    }
    const std::lock_guard lock(endpoint_->mutex);
    endpoint_->level = level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(FLOAT* level) override {
    const std::lock_guard lock(endpoint_->mutex);
    *level = endpoint_->level;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMute(WINBOOL muted, LPCGUID) override {
    const std::lock_guard lock(endpoint_->mutex);
    if (FAILED(endpoint_->set_mute_answer)) {
      return endpoint_->set_mute_answer;
    }
    endpoint_->muted = muted != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMute(WINBOOL* muted) override {
    const std::lock_guard lock(endpoint_->mutex);
    *muted = endpoint_->muted ? TRUE : FALSE;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetChannelCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(FLOAT, LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(FLOAT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, FLOAT, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT, FLOAT, LPCGUID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, FLOAT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT, FLOAT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVolumeRange(FLOAT*, FLOAT*, FLOAT*) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> references_{1};
  std::shared_ptr<Endpoint> endpoint_;
};

// The system's one render endpoint; none at all while `endpoint` is null.
class FakeEndpoints final : public EndpointVolumes {
 public:
  explicit FakeEndpoints(std::shared_ptr<Endpoint> endpoint) : endpoint_(std::move(endpoint)) {}

  std::wstring DefaultRender() override {
    // A null endpoint makes the lookup throw. The text given here is what
    // NoEndpointIsOneLineOnStandardError expects at the end of the printed line.
    if (!endpoint_) {
      throw TockwellError(static_cast<std::uint32_t>(E_NOTFOUND), "no endpoint");
    }
    return L"{0.0.0.00000000}.{speakers}";
  }
  ComPtr<IAudioEndpointVolume> Open(const std::wstring& id) override {
    EXPECT_EQ(id, L"{0.0.0.00000000}.{speakers}");
    ComPtr<IAudioEndpointVolume> volume;
    // Attach takes over the reference that the new object starts with. Assigning the raw pointer
    // would add a second one, and the count would never come down to 0.
    volume.Attach(new FakeEndpointVolume(endpoint_));
    return volume;
  }

 private:
  std::shared_ptr<Endpoint> endpoint_;
};

class EndpointOutputLoudnessTest : public ::testing::Test {
 protected:
  // The factory copies endpoint_ when Open is called, so a test has to set or clear that pointer
  // first. The copy also keeps the state alive for as long as a control uses it.
  std::unique_ptr<ThreadedOutputLoudness> Open(std::chrono::milliseconds close_wait = kPatience) {
    return std::make_unique<ThreadedOutputLoudness>(
        [this, endpoint = endpoint_] {
          ++connections_;
          return ConnectEndpointOutput(
              [endpoint] { return std::make_unique<FakeEndpoints>(endpoint); });
        },
        close_wait);
  }
  // Polls every 10 ms until the condition holds or kPatience has passed. The condition is tested
  // before the clock, so one that is already true costs no wait.
  static bool Eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= until) {
        return false;
      }
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }
  bool EndpointBecomes(bool muted, float level) {
    // The level is compared exactly: 0.8F is what the double 0.8 becomes when it is narrowed to
    // the FLOAT that SetMasterVolumeLevelScalar takes.
    return Eventually([&] { return endpoint_->State() == std::pair{muted, level}; });
  }

  std::shared_ptr<Endpoint> endpoint_ = std::make_shared<Endpoint>();
  // Atomic because the factory may count on the loudness's thread while the test reads the number.
  std::atomic<int> connections_{0};
};

TEST_F(EndpointOutputLoudnessTest, TheRingIsHeardAndTheEndpointIsPutBackAsItWas) {
  struct Row {
    const char* name;
    bool muted;
    float level;
    double ring_level;
    bool muted_in_ring;
    float level_in_ring;
    // What the user sets during the ring, which stays.
    std::optional<float> user_level = std::nullopt;
  };
  const Row rows[] = {
      {"a muted endpoint is unmuted for the ring", true, 1.0F, 0.8, false, 1.0F},
      {"a quiet endpoint is raised", false, 0.3F, 0.8, false, 0.8F},
      {"muted and quiet", true, 0.3F, 0.8, false, 0.8F},
      {"a loud endpoint is left alone", false, 0.9F, 0.8, false, 0.9F},
      {"the user's volume during the ring stays", false, 0.3F, 0.8, false, 0.8F, 0.5F},
      {"the user's volume stays, the mute goes back", true, 0.3F, 0.8, false, 0.8F, 0.5F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    endpoint_->Set(row.muted, row.level);
    {
      // Each row has a loudness of its own, and leaving the block closes it with kPatience to
      // finish. The endpoint's end state is read only after that.
      auto loudness = Open();
      loudness->Raise(row.ring_level);
      EXPECT_TRUE(EndpointBecomes(row.muted_in_ring, row.level_in_ring));
      // The user's change waits until the raise has been seen, or the raise could overwrite it. In
      // the last row a muted 0.3 becomes an unmuted 0.8, the user sets 0.5, and the end is a muted
      // 0.5: the level stays and the mute goes back.
      if (row.user_level) {
        endpoint_->Set(row.muted_in_ring, *row.user_level);
      }
      loudness->Restore();
    }
    EXPECT_EQ(endpoint_->State(), (std::pair{row.muted, row.user_level.value_or(row.level)}));
  }
}

TEST_F(EndpointOutputLoudnessTest, TheCloseWhileRaisedPutsTheEndpointBack) {
  endpoint_->Set(true, 0.3F);
  auto loudness = Open(ThreadedOutputLoudness::kCloseWait);
  loudness->Raise(0.8);
  ASSERT_TRUE(EndpointBecomes(false, 0.8F));
  // No Restore was asked for, so the close itself has to undo the raise. The end state is waited
  // for, not read once, because the thread may finish after the reset returns.
  loudness.reset();
  EXPECT_TRUE(EndpointBecomes(true, 0.3F));
}

TEST_F(EndpointOutputLoudnessTest, ARefusalIsOneLineOnStandardErrorAndWhatChangedIsPutBack) {
  endpoint_->Set(true, 0.3F);
  // This stops the raise halfway: the level goes from 0.3 to 0.8, the unmute fails, and only the
  // level is left to put back.
  endpoint_->set_mute_answer = E_ACCESSDENIED;
  ::testing::internal::CaptureStderr();
  {
    auto loudness = Open();
    loudness->Raise(0.8);
    // The volume goes up first, and the unmute is refused.
    ASSERT_TRUE(EndpointBecomes(true, 0.8F));
    loudness->Restore();
  }
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // A search backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the line open.
  EXPECT_EQ(printed.rfind("MFCTockwell: the sound output was not raised for the alarm: the sound "
                          "output refused to change the mute: ",
                          0),
            0U)
      << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
  EXPECT_EQ(endpoint_->State(), (std::pair{true, 0.3F}));
}

TEST_F(EndpointOutputLoudnessTest, NoEndpointIsOneLineOnStandardError) {
  // Cleared before Open copies it, so that the FakeEndpoints made from it throws from
  // DefaultRender.
  endpoint_ = nullptr;
  ::testing::internal::CaptureStderr();
  {
    auto loudness = Open();
    loudness->Raise(0.8);
    // A Restore that came before the thread got to the Raise would ask nothing at all.
    ASSERT_TRUE(Eventually([this] { return connections_ > 0; }));
    loudness->Restore();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "MFCTockwell: the sound output was not raised for the alarm: no endpoint\n");
}

// Wine 8's own endpoint: its master volume reads 1.0 and cannot be set
// (SetMasterVolumeLevelScalar answers E_NOTIMPL), and its mute belongs to each control object
// alone and reaches no sound server. So a ring finds it loud enough and asks it nothing: what
// this shows is the system's path (the enumerator, the default endpoint, its control, read on
// the thread's own apartment) and that the program's loudness reports nothing there.
TEST(SystemEndpointTest, TheDefaultEndpointIsReadAndARingAtItsFullVolumeAsksNothing) {
  ASSERT_NE(OpenSystemOutputLoudness(), nullptr);
  std::atomic<int> connections{0};
  ::testing::internal::CaptureStderr();
  {
    // The factory makes the real connection and counts it, so the test knows that the thread has
    // got to the Raise before it calls Restore.
    ThreadedOutputLoudness loudness(
        [&connections] {
          ++connections;
          return ConnectEndpointOutput();
        },
        kPatience);
    loudness.Raise(1.0);
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (connections == 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(connections, 1);
    loudness.Restore();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // This thread needs COM set up for itself before it opens the endpoint. The inner block then
  // lets go of the control and the endpoints before CoUninitialize, after which they must not be
  // released.
  ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  {
    const std::unique_ptr<EndpointVolumes> endpoints = OpenSystemEndpointVolumes();
    const ComPtr<IAudioEndpointVolume> volume = endpoints->Open(endpoints->DefaultRender());
    ASSERT_NE(volume, nullptr);
    // Both variables start with a value other than the expected one, so a call that answers S_OK
    // but writes nothing still fails the checks.
    BOOL muted = TRUE;
    float level = 0.0F;
    EXPECT_EQ(volume->GetMute(&muted), S_OK);
    EXPECT_EQ(volume->GetMasterVolumeLevelScalar(&level), S_OK);
    EXPECT_EQ(muted, FALSE);
    EXPECT_EQ(level, 1.0F);
  }
  ::CoUninitialize();
}

}  // namespace
}  // namespace tockwell
