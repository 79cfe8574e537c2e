#include "platform/languages/display_languages.h"

namespace tockwell {
namespace {

// Language names are ASCII: letters, digits and hyphens.
std::string Narrow(std::wstring_view text) {
  std::string narrow;
  for (const wchar_t c : text) {
    if (c > 0x7F) {
      return {};
    }
    narrow.push_back(static_cast<char>(c));
  }
  return narrow;
}

std::wstring LocaleText(LCID locale, LCTYPE what) {
  wchar_t text[LOCALE_NAME_MAX_LENGTH] = {};
  const int length = ::GetLocaleInfoW(locale, what, text, LOCALE_NAME_MAX_LENGTH);
  return length > 1 ? std::wstring(text, static_cast<std::size_t>(length - 1)) : std::wstring();
}

// Looked up at run time: a system without it still runs the program, in the language of its
// one display language.
using PreferredLanguagesFunction = BOOL(WINAPI*)(DWORD, PULONG, PZZWSTR, PULONG);

std::vector<std::string> PreferredLanguages() {
  static const auto preferred =
      reinterpret_cast<PreferredLanguagesFunction>(reinterpret_cast<void*>(
          ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetUserPreferredUILanguages")));
  if (preferred == nullptr) {
    return {};
  }
  ULONG count = 0;
  ULONG size = 0;
  if (!preferred(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
    return {};
  }
  std::wstring names(size, L'\0');
  if (!preferred(MUI_LANGUAGE_NAME, &count, names.data(), &size)) {
    return {};
  }
  names.resize(size);
  return LanguagesOfNameList(names);
}

}  // namespace

std::vector<std::string> LanguagesOfNameList(std::wstring_view names) {
  std::vector<std::string> languages;
  while (!names.empty() && names.front() != L'\0') {
    const std::size_t end = names.find(L'\0');
    const std::string name = Narrow(names.substr(0, end));
    if (!name.empty()) {
      languages.push_back(name);
    }
    if (end == std::wstring_view::npos) {
      break;
    }
    names.remove_prefix(end + 1);
  }
  return languages;
}

std::string LanguageTagOf(LANGID language) {
  const LCID locale = MAKELCID(language, SORT_DEFAULT);
  const std::wstring name = LocaleText(locale, LOCALE_SISO639LANGNAME);
  if (name.empty()) {
    return {};
  }
  const std::wstring country = LocaleText(locale, LOCALE_SISO3166CTRYNAME);
  return Narrow(country.empty() ? name : name + L"-" + country);
}

std::vector<std::string> UserDisplayLanguages() {
  std::vector<std::string> languages = PreferredLanguages();
  if (languages.empty()) {
    if (const std::string tag = LanguageTagOf(::GetUserDefaultUILanguage()); !tag.empty()) {
      languages.push_back(tag);
    }
  }
  return languages;
}

}  // namespace tockwell
