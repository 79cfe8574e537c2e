#include <objbase.h>
#include <sapi.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/blocking_call.h"
#include "core/language_choice.h"
#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"
#include "outputs/voice_announcer.h"

namespace tockwell {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "SAPI texts are UTF-16");

constexpr DWORD kSpeakFlags = SPF_ASYNC | SPF_PURGEBEFORESPEAK | SPF_IS_NOT_XML;
static_assert(kSpeakFlags == 19);

// The message is a whole sentence in the user's language, its "%s" the result code.
[[noreturn]] void Raise(HRESULT result, std::u16string_view message) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  throw TockwellError(static_cast<std::uint32_t>(result), FormatUtf8(message, {std::string(code)}));
}

void Check(HRESULT result, std::u16string_view message) {
  if (FAILED(result)) {
    Raise(result, message);
  }
}

// Every call into SAPI may wait: for its audio device, for the engine of the voice. Each is marked
// (MarkedCall), and only the call, so that a thread its owner has left behind in one never goes on
// to word its failure.
struct ComReleaser {
  void operator()(IUnknown* object) const noexcept {
    MarkedCall([object] { object->Release(); });
  }
};
template <class Interface>
using ComPtr = std::unique_ptr<Interface, ComReleaser>;

struct TaskMemoryFreer {
  void operator()(wchar_t* text) const noexcept { CoTaskMemFree(text); }
};

template <class Interface>
ComPtr<Interface> CreateInstance(REFCLSID class_id, REFIID interface_id, std::u16string_view what) {
  void* raw = nullptr;
  HRESULT result = MarkedCall(
      [&] { return CoCreateInstance(class_id, nullptr, CLSCTX_ALL, interface_id, &raw); });
  ComPtr<Interface> object(static_cast<Interface*>(raw));
  Check(result, what);
  return object;
}

// S_FALSE (COM already set up on this thread) counts as success and is balanced all the same;
// a failure throws, so the destructor runs only for an apartment this object entered.
class ComApartment {
 public:
  ComApartment() {
    const HRESULT entered = MarkedCall([] { return CoInitialize(nullptr); });
    Check(entered, Tr(u"COM could not be set up for the voice (error %s)."));
  }
  ~ComApartment() {
    MarkedCall([] { CoUninitialize(); });
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

ComPtr<ISpObjectTokenCategory> VoiceCategory() {
  auto category = CreateInstance<ISpObjectTokenCategory>(
      CLSID_SpObjectTokenCategory, IID_ISpObjectTokenCategory,
      Tr(u"The system's list of voices could not be opened (error %s)."));
  const HRESULT opened = MarkedCall([&] { return category->SetId(SPCAT_VOICES, FALSE); });
  Check(opened, Tr(u"The system's list of voices could not be opened (error %s)."));
  return category;
}

// Locals go in reverse order on every exit: a failed token, then the token id.
ComPtr<ISpObjectToken> DefaultVoiceToken(ISpObjectTokenCategory* category) {
  wchar_t* raw_token_id = nullptr;
  HRESULT result = MarkedCall([&] { return category->GetDefaultTokenId(&raw_token_id); });
  std::unique_ptr<wchar_t, TaskMemoryFreer> token_id(raw_token_id);
  Check(result, Tr(u"No voice could be found (error %s)."));

  auto token =
      CreateInstance<ISpObjectToken>(CLSID_SpObjectToken, IID_ISpObjectToken,
                                     Tr(u"The default voice could not be opened (error %s)."));
  const HRESULT opened = MarkedCall([&] { return token->SetId(nullptr, token_id.get(), FALSE); });
  Check(opened, Tr(u"The default voice could not be opened (error %s)."));
  return token;
}

// The languages a voice speaks: its Language attribute, language ids in hex, several apart by
// ";" ("409;9", American English and English). None for a voice that names none.
std::vector<LANGID> LanguagesOf(ISpObjectToken* token) {
  ISpDataKey* raw_attributes = nullptr;
  const HRESULT opened = MarkedCall([&] { return token->OpenKey(L"Attributes", &raw_attributes); });
  const ComPtr<ISpDataKey> attributes(raw_attributes);
  if (FAILED(opened) || !attributes) {
    return {};
  }
  wchar_t* raw_value = nullptr;
  const HRESULT read =
      MarkedCall([&] { return attributes->GetStringValue(L"Language", &raw_value); });
  const std::unique_ptr<wchar_t, TaskMemoryFreer> value(raw_value);
  if (FAILED(read) || !value) {
    return {};
  }
  std::vector<LANGID> languages;
  for (const wchar_t* at = value.get(); *at != L'\0';) {
    wchar_t* end = nullptr;
    const unsigned long id = std::wcstoul(at, &end, 16);
    if (end != at && id != 0 && id <= 0xFFFF) {
      languages.push_back(static_cast<LANGID>(id));
    }
    at = end != at ? end : at + 1;
    while (*at == L';' || *at == L' ') {
      ++at;
    }
  }
  return languages;
}

// The voices whose Language attribute holds the id ("Language=407"), or every voice without one.
// The caller checks each with Speaks all the same: a category may pass over the attribute (Wine's
// does).
std::vector<ComPtr<ISpObjectToken>> VoiceTokens(ISpObjectTokenCategory* category,
                                                std::optional<LANGID> language) {
  std::wstring required;
  if (language) {
    wchar_t hex[8];
    std::swprintf(hex, std::size(hex), L"%X", static_cast<unsigned>(*language));
    required = L"Language=" + std::wstring(hex);
  }
  IEnumSpObjectTokens* raw_tokens = nullptr;
  const HRESULT enumerated = MarkedCall([&] {
    return category->EnumTokens(language ? required.c_str() : nullptr, nullptr, &raw_tokens);
  });
  const ComPtr<IEnumSpObjectTokens> tokens(raw_tokens);
  std::vector<ComPtr<ISpObjectToken>> found;
  if (FAILED(enumerated) || !tokens) {
    return found;
  }
  for (;;) {
    ISpObjectToken* raw_token = nullptr;
    ULONG fetched = 0;
    if (MarkedCall([&] { return tokens->Next(1, &raw_token, &fetched); }) != S_OK || fetched != 1) {
      break;
    }
    found.emplace_back(raw_token);
  }
  return found;
}

bool Speaks(ISpObjectToken* token, LANGID language, bool any_variant) {
  for (const LANGID spoken : LanguagesOf(token)) {
    if (spoken == language || (any_variant && PRIMARYLANGID(spoken) == PRIMARYLANGID(language))) {
      return true;
    }
  }
  return false;
}

// The Windows language of a catalog's name ("de" the German of Germany, 0x407; "pt_BR" 0x416).
std::optional<LANGID> LanguageIdOf(const std::string& catalog) {
  std::wstring name;
  for (const char c : catalog) {
    name.push_back(c == '_' ? L'-' : static_cast<wchar_t>(c));
  }
  const LCID locale = LocaleNameToLCID(name.c_str(), 0);
  if (locale == 0) {
    return std::nullopt;
  }
  return LANGIDFROMLCID(locale);
}

struct VoiceChoice {
  ComPtr<ISpObjectToken> token;
  std::string language;
};

// Of the languages wanted, most wanted first and English last, the first that a voice speaks: the
// user's default voice when it speaks it, else the first voice of that very language, else the
// first of another variant of it ("de-AT" for "de"). Without any, the default voice, in English.
VoiceChoice ChooseVoice(const std::vector<std::string>& languages) {
  const auto category = VoiceCategory();
  ComPtr<ISpObjectToken> default_voice;
  std::optional<TockwellError> no_default_voice;
  try {
    default_voice = DefaultVoiceToken(category.get());
  } catch (const TockwellError& error) {
    no_default_voice = error;
  }
  std::vector<std::string> wanted = languages;
  wanted.emplace_back(kEnglish);
  for (const std::string& language : wanted) {
    const std::optional<LANGID> id = LanguageIdOf(language);
    if (!id) {
      continue;
    }
    for (const bool any_variant : {false, true}) {
      if (default_voice && Speaks(default_voice.get(), *id, any_variant)) {
        return {std::move(default_voice), language};
      }
      for (auto& token : VoiceTokens(category.get(), any_variant ? std::nullopt : id)) {
        if (Speaks(token.get(), *id, any_variant)) {
          return {std::move(token), language};
        }
      }
    }
  }
  // No voice names a language wanted: the default voice, whatever it speaks, says English, as
  // the clock always did; without one, its lookup's failure says why there is no voice.
  if (!default_voice) {
    throw *no_default_voice;
  }
  return {std::move(default_voice), std::string(kEnglish)};
}

}  // namespace

// Declared in this order so that a failure part-way, and destruction, give back in reverse.
struct VoiceAnnouncer::Impl {
  ComApartment com_apartment;
  ComPtr<ISpVoice> voice = CreateInstance<ISpVoice>(
      CLSID_SpVoice, IID_ISpVoice, Tr(u"The voice could not be created (error %s)."));
  VoiceChoice choice;

  explicit Impl(const std::vector<std::string>& languages) : choice(ChooseVoice(languages)) {
    const HRESULT chosen = MarkedCall([&] { return voice->SetVoice(choice.token.get()); });
    Check(chosen, Tr(u"The voice could not be chosen (error %s)."));
  }
};

VoiceAnnouncer::VoiceAnnouncer(const std::vector<std::string>& languages)
    : impl_(std::make_unique<Impl>(languages)) {}

const std::string& VoiceAnnouncer::language() const {
  return impl_->choice.language;
}

VoiceAnnouncer::~VoiceAnnouncer() = default;

void VoiceAnnouncer::Speak(const std::u16string& text) {
  if (text.empty()) {
    throw TockwellError(kResultInvalidArgument, TrUtf8(u"There is no text to speak."));
  }
  std::wstring wide(text.begin(), text.end());
  ULONG stream_number = 0;
  const HRESULT spoken =
      MarkedCall([&] { return impl_->voice->Speak(wide.c_str(), kSpeakFlags, &stream_number); });
  Check(spoken, Tr(u"The voice could not speak the text (error %s)."));
}

}  // namespace tockwell
