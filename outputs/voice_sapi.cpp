#include <objbase.h>
#include <sapi.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "language_choice.h"
#include "tockwell_error.h"
#include "voice_announcer.h"

namespace tockwell {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "SAPI texts are UTF-16");

constexpr DWORD kSpeakFlags = SPF_ASYNC | SPF_PURGEBEFORESPEAK | SPF_IS_NOT_XML;
static_assert(kSpeakFlags == 19);

[[noreturn]] void Raise(HRESULT result, const char* what) {
  char message[128];
  std::snprintf(message, sizeof message, "%s failed (HRESULT 0x%08lX).", what,
                static_cast<unsigned long>(result));
  throw TockwellError(static_cast<std::uint32_t>(result), message);
}

void Check(HRESULT result, const char* what) {
  if (FAILED(result)) {
    Raise(result, what);
  }
}

struct ComReleaser {
  void operator()(IUnknown* object) const noexcept { object->Release(); }
};
template <class Interface>
using ComPtr = std::unique_ptr<Interface, ComReleaser>;

struct TaskMemoryFreer {
  void operator()(wchar_t* text) const noexcept { CoTaskMemFree(text); }
};

template <class Interface>
ComPtr<Interface> CreateInstance(REFCLSID class_id, REFIID interface_id, const char* what) {
  void* raw = nullptr;
  HRESULT result = CoCreateInstance(class_id, nullptr, CLSCTX_ALL, interface_id, &raw);
  ComPtr<Interface> object(static_cast<Interface*>(raw));
  Check(result, what);
  return object;
}

// S_FALSE (COM already set up on this thread) counts as success and is balanced all the same;
// a failure throws, so the destructor runs only for an apartment this object entered.
class ComApartment {
 public:
  ComApartment() { Check(CoInitialize(nullptr), "Initialising COM"); }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

// Locals go in reverse order on every exit: a failed token, then the token id, then the category.
ComPtr<ISpObjectToken> DefaultVoiceToken() {
  auto category = CreateInstance<ISpObjectTokenCategory>(
      CLSID_SpObjectTokenCategory, IID_ISpObjectTokenCategory, "Creating the voice category");
  Check(category->SetId(SPCAT_VOICES, FALSE), "Opening the voice category");

  wchar_t* raw_token_id = nullptr;
  HRESULT result = category->GetDefaultTokenId(&raw_token_id);
  std::unique_ptr<wchar_t, TaskMemoryFreer> token_id(raw_token_id);
  Check(result, "Finding the default voice");

  auto token = CreateInstance<ISpObjectToken>(CLSID_SpObjectToken, IID_ISpObjectToken,
                                              "Creating the voice token");
  Check(token->SetId(nullptr, token_id.get(), FALSE), "Opening the default voice");
  return token;
}

}  // namespace

// Declared in this order so that a failure part-way, and destruction, give back in reverse.
struct VoiceAnnouncer::Impl {
  ComApartment com_apartment;
  ComPtr<ISpVoice> voice =
      CreateInstance<ISpVoice>(CLSID_SpVoice, IID_ISpVoice, "Creating the voice");
  ComPtr<ISpObjectToken> voice_token = DefaultVoiceToken();

  Impl() { Check(voice->SetVoice(voice_token.get()), "Selecting the default voice"); }
};

// The default voice whatever the languages: choosing a token by its Language attribute is still
// to come on Windows, and until then the clock words the sentence in English for it.
VoiceAnnouncer::VoiceAnnouncer(const std::vector<std::string>&) : impl_(std::make_unique<Impl>()) {}

const std::string& VoiceAnnouncer::language() const {
  static const std::string english(kEnglish);
  return english;
}

VoiceAnnouncer::~VoiceAnnouncer() = default;

void VoiceAnnouncer::Speak(const std::u16string& text) {
  if (text.empty()) {
    throw TockwellError(kResultInvalidArgument, "There is nothing to say.");
  }
  std::wstring wide(text.begin(), text.end());
  ULONG stream_number = 0;
  Check(impl_->voice->Speak(wide.c_str(), kSpeakFlags, &stream_number), "Speaking");
}

}  // namespace tockwell
