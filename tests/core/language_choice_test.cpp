#include "core/language_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tockwell {
namespace {

using Names = std::vector<std::string>;

TEST(LanguageChoice, TheEnvironmentAsksInGettextsOrder) {
  struct Row {
    const char* what;
    std::map<std::string, std::string> environment;
    Names languages;
  };
  const Row rows[] = {
      {"LANGUAGE, a list", {{"LANGUAGE", "de:fr"}, {"LANG", "cs_CZ.UTF-8"}}, {"de", "fr"}},
      {"LANGUAGE's empty entries", {{"LANGUAGE", "::cs::de:"}}, {"cs", "de"}},
      {"LANGUAGE counts in the C locale", {{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, {"de"}},
      {"LANGUAGE empty", {{"LANGUAGE", ""}, {"LC_ALL", "cs_CZ.UTF-8"}}, {"cs_CZ.UTF-8"}},
      {"LANGUAGE only colons", {{"LANGUAGE", ":"}, {"LANG", "es_ES.UTF-8"}}, {"es_ES.UTF-8"}},
      {"LC_ALL first", {{"LC_ALL", "fr_FR"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "cs"}}, {"fr_FR"}},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "de_DE"}, {"LANG", "cs_CZ"}}, {"de_DE"}},
      {"an empty LC_ALL is unset", {{"LC_ALL", ""}, {"LANG", "cs_CZ"}}, {"cs_CZ"}},
      {"LANG alone", {{"LANG", "es_ES.UTF-8"}}, {"es_ES.UTF-8"}},
      {"nothing", {}, {}},
  };
  for (const Row& row : rows) {
    const auto lookup = [&](const char* name) -> std::optional<std::string> {
      const auto found = row.environment.find(name);
      return found == row.environment.end() ? std::nullopt
                                            : std::optional<std::string>(found->second);
    };
    EXPECT_EQ(LanguagesOfEnvironment(lookup), row.languages) << row.what;
  }
}

TEST(LanguageChoice, EachLanguageTriesItsVariantsThenItselfUntilEnglish) {
  struct Row {
    Names languages;
    Names catalogs;
  };
  const Row rows[] = {
      {{"de_DE.UTF-8@euro"}, {"de_DE@euro", "de@euro", "de_DE", "de"}},
      {{"de_DE.UTF-8"}, {"de_DE", "de"}},
      {{"cs"}, {"cs"}},
      {{"DE_de"}, {"de_DE", "de"}},
      {{"pt-BR"}, {"pt_BR", "pt"}},
      {{"es-419"}, {"es_419", "es"}},
      {{"sr-Latn-RS"}, {"sr_RS@latin", "sr@latin", "sr_RS", "sr"}},
      {{"fr_FR", "de"}, {"fr_FR", "fr", "de"}},
      {{"de_AT", "de_DE"}, {"de_AT", "de", "de_DE"}},
      {{"de", "en", "fr"}, {"de"}},
      {{"en_GB", "de"}, {}},
      {{"C"}, {}},
      {{"C.UTF-8", "de"}, {}},
      {{"POSIX"}, {}},
      {{"", "1234", "x", "d3"}, {}},
      {{}, {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CatalogNamesFor(row.languages), row.catalogs)
        << ::testing::PrintToString(row.languages);
  }
}

TEST(LanguageChoice, AVoiceSpeaksTheFirstWantedLanguageOnOffer) {
  struct Row {
    Names wanted;
    Names offered;
    std::optional<std::pair<std::string, std::string>> chosen;
  };
  const Row rows[] = {
      {{"cs", "en"}, {"en-us", "cs", "de"}, {{"cs", "cs"}}},
      {{"pt_BR", "en"}, {"pt-pt", "pt-br", "en"}, {{"pt_BR", "pt-br"}}},
      {{"pt_BR"}, {"pt-pt"}, {{"pt_BR", "pt-pt"}}},
      {{"fr", "de"}, {"de"}, {{"de", "de"}}},
      {{"zz", "en"}, {"en-gb", "en-us"}, {{"en", "en-gb"}}},
      {{"de_DE@euro", "en"}, {"de"}, {{"de_DE@euro", "de"}}},
      {{"de"}, {}, std::nullopt},
      {{}, {"de"}, std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<LanguageMatch> match = ChooseLanguage(row.wanted, row.offered);
    const std::optional<std::pair<std::string, std::string>> chosen =
        match ? std::optional(std::pair(match->wanted, match->offered)) : std::nullopt;
    EXPECT_EQ(chosen, row.chosen) << ::testing::PrintToString(row.wanted);
  }
}

}  // namespace
}  // namespace tockwell
