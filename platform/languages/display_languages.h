#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace tockwell {

// The user's display languages on Windows, most wanted first, as BCP 47 tags ("de-DE"), which
// CatalogNamesFor takes: GetUserPreferredUILanguages where the system has it (Vista on), else
// the one of GetUserDefaultUILanguage.
std::vector<std::string> UserDisplayLanguages();

// The names of a list as GetUserPreferredUILanguages writes it: each ended by a NUL, the list
// by one more.
std::vector<std::string> LanguagesOfNameList(std::wstring_view names);

// A language id's tag, "de-DE" for 0x0407; empty for one the system does not know.
std::string LanguageTagOf(LANGID language);

}  // namespace tockwell
