#pragma once

#include <objbase.h>
#include <sapi.h>

#include "tests/windows/recording_voice.h"

namespace tockwell::testing {

// Makes CoCreateInstance(CLSID_SpVoice) on this thread hand out the given voice, for as long as
// the registration lives. The thread must already be in a COM apartment.
class VoiceClassRegistration final : public IClassFactory {
 public:
  explicit VoiceClassRegistration(RecordingVoice& voice) : voice_(voice) {
    result = CoRegisterClassObject(CLSID_SpVoice, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                   &cookie_);
  }
  ~VoiceClassRegistration() {
    if (SUCCEEDED(result)) {
      CoRevokeClassObject(cookie_);
    }
  }
  VoiceClassRegistration(const VoiceClassRegistration&) = delete;
  VoiceClassRegistration& operator=(const VoiceClassRegistration&) = delete;

  HRESULT result;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (outer != nullptr) {
      *object = nullptr;
      return CLASS_E_NOAGGREGATION;
    }
    return voice_.QueryInterface(id, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  RecordingVoice& voice_;
  DWORD cookie_ = 0;
};

}  // namespace tockwell::testing
