#include <gtest/gtest.h>
#include <objbase.h>
#include <sapi.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/tockwell_error.h"
#include "outputs/voice_announcer.h"
#include "tests/windows/recording_voice.h"
#include "tests/windows/voice_class_registration.h"

namespace tockwell {
namespace {

using testing::RecordingVoice;
using testing::VoiceClassRegistration;

constexpr std::uint32_t kNoDefaultVoice = 0x8004503A;  // SPERR_NOT_FOUND

// Each case gets a thread of its own, so it starts outside any COM apartment.
void OnFreshThread(const std::function<void()>& body) {
  std::thread(body).join();
}

std::optional<std::uint32_t> ConstructionError() {
  try {
    VoiceAnnouncer announcer;
  } catch (const TockwellError& error) {
    return error.code();
  }
  return std::nullopt;
}

// Whether this thread is in an apartment of the given model, asked without changing anything.
bool InApartment(DWORD model) {
  HRESULT result = CoInitializeEx(nullptr, model);
  if (SUCCEEDED(result)) {
    CoUninitialize();
  }
  return result == S_FALSE;
}

TEST(SapiAnnouncer, WithoutDefaultVoiceConstructionFailsWithItsCodeAndLeavesComAsItWas) {
  struct Case {
    const char* label;
    std::optional<DWORD> apartment_before;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"no apartment yet", std::nullopt, kNoDefaultVoice},
      {"single-threaded apartment already entered", COINIT_APARTMENTTHREADED, kNoDefaultVoice},
      {"multithreaded apartment, where COM cannot be set up as needed", COINIT_MULTITHREADED,
       static_cast<std::uint32_t>(RPC_E_CHANGED_MODE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    OnFreshThread([&] {
      DWORD model = c.apartment_before.value_or(COINIT_APARTMENTTHREADED);
      if (c.apartment_before) {
        ASSERT_EQ(CoInitializeEx(nullptr, model), S_OK);
      }
      EXPECT_EQ(ConstructionError(), c.code);
      EXPECT_EQ(InApartment(model), c.apartment_before.has_value());
      if (c.apartment_before) {
        CoUninitialize();
        EXPECT_FALSE(InApartment(model)) << "the announcer left COM initialised";
      }
    });
  }
}

constexpr wchar_t kVoicesKey[] = L"SOFTWARE\\Microsoft\\Speech\\Voices";
constexpr wchar_t kTestTokenKey[] = L"SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\TockwellTest";
constexpr wchar_t kTestTokenId[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Speech\\Voices\\Tokens\\TockwellTest";

// The announcer's whole path with a voice that records what it is asked: Wine's own token
// category and token find a default voice registered for the test, then the stand-in voice
// takes the calls that Wine's voice object does not implement.
class SapiAnnouncerWithVoice : public ::testing::Test {
 protected:
  void SetUp() override {
    HKEY token = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTestTokenKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                              &token, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(token);
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVoicesKey, L"DefaultDefaultTokenId", REG_SZ,
                              kTestTokenId, sizeof kTestTokenId),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kVoicesKey, L"DefaultDefaultTokenId");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kTestTokenKey);
  }

  // Runs the body in a single-threaded apartment, as on the program's window thread, and checks
  // afterwards that the voice was fully released and COM is balanced.
  static void WithVoice(const std::function<void(RecordingVoice&)>& body) {
    OnFreshThread([&] {
      ASSERT_EQ(CoInitialize(nullptr), S_OK);
      {
        RecordingVoice voice;
        VoiceClassRegistration registration(voice);
        ASSERT_EQ(registration.result, S_OK);
        body(voice);
        EXPECT_EQ(voice.references, 0) << "the voice is still held";
      }
      CoUninitialize();
      EXPECT_FALSE(InApartment(COINIT_APARTMENTTHREADED)) << "the announcer left COM initialised";
    });
  }
};

TEST_F(SapiAnnouncerWithVoice, SpeaksEachTextAsyncAsPlainTextCuttingOffTheLast) {
  WithVoice([](RecordingVoice& voice) {
    VoiceAnnouncer announcer;
    EXPECT_TRUE(voice.voice_selected);
    announcer.Speak(u"7 hours.");
    announcer.Speak(u"<pitch middle='10'>8</pitch> hours.");
    const RecordingVoice::Speech expected[] = {{L"7 hours.", 19},
                                               {L"<pitch middle='10'>8</pitch> hours.", 19}};
    EXPECT_EQ(voice.spoken, std::vector(std::begin(expected), std::end(expected)));
  });
}

TEST_F(SapiAnnouncerWithVoice, EmptyTextRaisesInvalidArgumentAndSpeaksNothing) {
  WithVoice([](RecordingVoice& voice) {
    VoiceAnnouncer announcer;
    try {
      announcer.Speak(u"");
      ADD_FAILURE() << "no error raised";
    } catch (const TockwellError& error) {
      EXPECT_EQ(error.code(), 0x80070057u);
    }
    EXPECT_TRUE(voice.spoken.empty());
  });
}

TEST_F(SapiAnnouncerWithVoice, FailuresRaiseTheirResultCodeAndGiveEverythingBack) {
  struct Case {
    const char* label;
    HRESULT set_voice;
    HRESULT speak;
  };
  const Case cases[] = {
      {"selecting the voice fails", E_ACCESSDENIED, S_OK},
      {"speaking fails", S_OK, E_NOTIMPL},
      {"speaking runs out of memory", S_OK, E_OUTOFMEMORY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WithVoice([&](RecordingVoice& voice) {
      voice.set_voice_result = c.set_voice;
      voice.speak_result = c.speak;
      HRESULT expected = FAILED(c.set_voice) ? c.set_voice : c.speak;
      try {
        VoiceAnnouncer announcer;
        announcer.Speak(u"9 hours.");
        ADD_FAILURE() << "no error raised";
      } catch (const TockwellError& error) {
        EXPECT_EQ(error.code(), static_cast<std::uint32_t>(expected));
      }
    });
  }
}

// Stand-in voices of the languages a row names, one token each under the voices' category,
// and the user's default voice among them, for the guard's lifetime.
class StandInVoices {
 public:
  struct Voice {
    const wchar_t* name;
    const wchar_t* languages;  // the Language attribute; null for a voice without one
  };

  StandInVoices(const std::vector<Voice>& voices, const wchar_t* default_voice) {
    for (const Voice& voice : voices) {
      const std::wstring key = KeyOf(voice.name);
      keys_.push_back(key);
      HKEY attributes = nullptr;
      EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (key + L"\\Attributes").c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, &attributes, nullptr),
                ERROR_SUCCESS);
      if (voice.languages != nullptr) {
        EXPECT_EQ(
            RegSetValueExW(attributes, L"Language", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(voice.languages),
                           static_cast<DWORD>((wcslen(voice.languages) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
      }
      RegCloseKey(attributes);
    }
    const std::wstring id = L"HKEY_LOCAL_MACHINE\\" + KeyOf(default_voice);
    EXPECT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, kVoicesKey, L"DefaultDefaultTokenId", REG_SZ,
                              id.c_str(), static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  ~StandInVoices() {
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kVoicesKey, L"DefaultDefaultTokenId");
    for (const std::wstring& key : keys_) {
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    }
  }
  StandInVoices(const StandInVoices&) = delete;
  StandInVoices& operator=(const StandInVoices&) = delete;

  static std::wstring KeyOf(const wchar_t* name) {
    return std::wstring(kVoicesKey) + L"\\Tokens\\TockwellStandIn" + name;
  }

 private:
  std::vector<std::wstring> keys_;
};

// The voice speaks the first of the user's languages that a voice has, by its Language attribute
// (language ids in hex, several apart by ";"), and says which, so that the clock words the
// sentence in it; English, by the default voice when none has, as the clock always spoke.
TEST_F(SapiAnnouncerWithVoice, ChoosesAVoiceOfTheFirstLanguageItHasAndSaysWhich) {
  using Voices = std::vector<StandInVoices::Voice>;
  struct Row {
    const char* label;
    Voices voices;
    const wchar_t* default_voice;
    std::vector<std::string> wanted;
    const wchar_t* chosen;
    const char* language;
  };
  const Row rows[] = {
      {"a German voice for German",
       Voices{{L"En", L"409;9"}, {L"De", L"407"}},
       L"En",
       {"de"},
       L"De",
       "de"},
      {"no German voice: the default one, in English",
       Voices{{L"En", L"409;9"}},
       L"En",
       {"de"},
       L"En",
       "en"},
      {"the first language wanted that has a voice",
       Voices{{L"En", L"409;9"}, {L"De", L"407"}, {L"Cs", L"405"}},
       L"En",
       {"fr", "cs", "de"},
       L"Cs",
       "cs"},
      {"a voice of another variant when none of the very one",
       Voices{{L"En", L"409"}, {L"DeAt", L"C07"}},
       L"En",
       {"de"},
       L"DeAt",
       "de"},
      {"the very variant before another listed first",
       Voices{{L"ADeAt", L"c07"}, {L"BDe", L"407"}, {L"En", L"409"}},
       L"En",
       {"de"},
       L"BDe",
       "de"},
      {"the user's default voice before another of its language",
       Voices{{L"AEn", L"409"}, {L"BEn", L"809;409;9"}},
       L"BEn",
       {},
       L"BEn",
       "en"},
      {"English as the last choice, by another variant",
       Voices{{L"De", L"407"}, {L"EnGb", L"809"}},
       L"De",
       {"fr"},
       L"EnGb",
       "en"},
      {"no voice names a language: the default one, in English",
       Voices{{L"Plain", nullptr}, {L"Odd", L"zz;"}},
       L"Plain",
       {"de"},
       L"Plain",
       "en"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const StandInVoices voices(row.voices, row.default_voice);
    WithVoice([&](RecordingVoice& voice) {
      const VoiceAnnouncer announcer(row.wanted);
      EXPECT_EQ(announcer.language(), row.language);
      const std::wstring chosen = StandInVoices::KeyOf(row.chosen);
      const std::wstring name = chosen.substr(chosen.rfind(L'\\') + 1);
      // Wine names an enumerated token by its key's name, Windows by its whole path.
      EXPECT_TRUE(voice.selected_token.ends_with(name))
          << "chose " << std::string(voice.selected_token.begin(), voice.selected_token.end());
    });
  }
}

}  // namespace
}  // namespace tockwell
