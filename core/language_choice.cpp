#include "core/language_choice.h"

#include <algorithm>

namespace tockwell {
namespace {

// ASCII only, whatever the C locale says.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetterOrDigit(char c) {
  return IsLetter(c) || IsDigit(c);
}
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool AllOf(std::string_view text, bool (*test)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

std::string Cased(std::string_view text, char (*change)(char)) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), change);
  return result;
}

// One language's parts, whichever way it was written.
struct Language {
  std::string language;   // "de", lower case
  std::string territory;  // "DE", upper case; may be empty
  std::string modifier;   // "latin"; may be empty
};

enum class Reading { kLanguage, kEnglish, kNone };

Reading Read(std::string_view name, Language& parts) {
  const std::size_t modifier_at = name.find('@');
  std::string_view modifier =
      modifier_at == std::string_view::npos ? std::string_view() : name.substr(modifier_at + 1);
  std::string base(name.substr(0, std::min(name.find('.'), modifier_at)));
  std::replace(base.begin(), base.end(), '-', '_');
  if (base == "C" || base == "POSIX") {
    return Reading::kEnglish;
  }
  std::vector<std::string_view> subtags;
  for (std::string_view rest = base; !rest.empty();) {
    const std::size_t end = rest.find('_');
    subtags.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  if (subtags.empty() || subtags[0].size() < 2 || subtags[0].size() > 3 ||
      !AllOf(subtags[0], IsLetter)) {
    return Reading::kNone;
  }
  parts.language = Cased(subtags[0], Lower);
  if (parts.language == kEnglish) {
    return Reading::kEnglish;
  }
  parts.territory.clear();
  parts.modifier = AllOf(modifier, IsLetterOrDigit) ? Cased(modifier, Lower) : std::string();
  for (std::size_t i = 1; i < subtags.size(); ++i) {
    const std::string_view subtag = subtags[i];
    if ((subtag.size() == 2 && AllOf(subtag, IsLetter)) ||
        (subtag.size() == 3 && AllOf(subtag, IsDigit))) {
      parts.territory = Cased(subtag, Upper);
    } else if (subtag.size() == 4 && Cased(subtag, Lower) == "latn" && parts.modifier.empty()) {
      // BCP 47 names the script where gettext's catalogs use a modifier: "sr-Latn", "sr@latin".
      parts.modifier = "latin";
    }
  }
  return Reading::kLanguage;
}

void AddOnce(std::vector<std::string>& names, std::string name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    names.push_back(std::move(name));
  }
}

// The name without case, with one separator: "pt-BR" and "pt_br" are one name.
std::string Normalised(std::string_view name) {
  std::string result = Cased(name.substr(0, std::min(name.find('.'), name.find('@'))), Lower);
  std::replace(result.begin(), result.end(), '-', '_');
  return result;
}

std::string PrimaryOf(std::string_view name) {
  const std::string normalised = Normalised(name);
  return normalised.substr(0, normalised.find('_'));
}

}  // namespace

std::vector<std::string> LanguagesOfEnvironment(const EnvironmentLookup& lookup) {
  std::vector<std::string> languages;
  if (const std::optional<std::string> list = lookup("LANGUAGE"); list && !list->empty()) {
    for (std::string_view rest = *list; !rest.empty();) {
      const std::size_t end = rest.find(':');
      if (const std::string_view entry = rest.substr(0, end); !entry.empty()) {
        languages.emplace_back(entry);
      }
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (!languages.empty()) {
      return languages;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const std::optional<std::string> value = lookup(name); value && !value->empty()) {
      return {*value};
    }
  }
  return languages;
}

std::vector<std::string> CatalogNamesFor(const std::vector<std::string>& languages) {
  std::vector<std::string> names;
  for (const std::string& name : languages) {
    Language parts;
    const Reading reading = Read(name, parts);
    if (reading == Reading::kEnglish) {
      break;
    }
    if (reading == Reading::kNone) {
      continue;
    }
    const std::string territory = parts.territory.empty() ? "" : "_" + parts.territory;
    if (!parts.modifier.empty()) {
      if (!territory.empty()) {
        AddOnce(names, parts.language + territory + "@" + parts.modifier);
      }
      AddOnce(names, parts.language + "@" + parts.modifier);
    }
    if (!territory.empty()) {
      AddOnce(names, parts.language + territory);
    }
    AddOnce(names, parts.language);
  }
  return names;
}

std::optional<LanguageMatch> ChooseLanguage(const std::vector<std::string>& wanted,
                                            const std::vector<std::string>& offered) {
  for (const std::string& language : wanted) {
    const std::string exact = Normalised(language);
    const std::string primary = PrimaryOf(language);
    if (primary.empty()) {
      continue;
    }
    const auto same_variant =
        std::find_if(offered.begin(), offered.end(),
                     [&](const std::string& offer) { return Normalised(offer) == exact; });
    if (same_variant != offered.end()) {
      return LanguageMatch{.wanted = language, .offered = *same_variant};
    }
    const auto same_language =
        std::find_if(offered.begin(), offered.end(),
                     [&](const std::string& offer) { return PrimaryOf(offer) == primary; });
    if (same_language != offered.end()) {
      return LanguageMatch{.wanted = language, .offered = *same_language};
    }
  }
  return std::nullopt;
}

}  // namespace tockwell
