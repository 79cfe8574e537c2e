#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tockwell {

// English, the language of the program's own texts, which needs no catalog.
inline constexpr std::string_view kEnglish = "en";

// A variable of the process's environment; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The languages the user asks for, most wanted first, in gettext's order on POSIX systems:
// LANGUAGE (a colon-separated list) when it is set and not empty, else the first of LC_ALL,
// LC_MESSAGES and LANG that is. Unlike GNU gettext, LANGUAGE counts even when the locale is
// "C": gettext ignores it there because the C locale cannot convert its texts to the user's
// character set, but this program's reader converts from UTF-8 itself.
std::vector<std::string> LanguagesOfEnvironment(const EnvironmentLookup& lookup);

// The names of the catalogs to look for, in order, for languages given as POSIX locale names
// ("de_DE.UTF-8@euro") or as BCP 47 tags ("de-DE", as Windows gives them): each name with its
// territory and then without it ("de_DE", then "de"; a modifier such as "@latin" is tried first
// with each). The list ends at the first English language, or "C" or "POSIX": English is the
// program's own, and what the user asks for after it is not wanted before it.
std::vector<std::string> CatalogNamesFor(const std::vector<std::string>& languages);

// What a voice should speak: of the languages wanted, most wanted first, the first that one of
// those offered is, as both name it. An offer of the very variant ("pt-br" for "pt_BR") comes
// before another of the same language ("pt-pt"), which comes before none.
struct LanguageMatch {
  std::string wanted;
  std::string offered;
};
std::optional<LanguageMatch> ChooseLanguage(const std::vector<std::string>& wanted,
                                            const std::vector<std::string>& offered);

}  // namespace tockwell
