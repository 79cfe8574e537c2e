#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/translator.h"
#include "platform/languages/display_languages.h"
#include "platform/languages/resource_catalogs.h"
#include "tests/support/translation_guard.h"

namespace tockwell::testing {
namespace {

using namespace std::string_view_literals;

TEST(DisplayLanguages, ListsAndLanguageIdsGiveTheTagsThatFindCatalogs) {
  struct ListRow {
    std::wstring_view names;
    std::vector<std::string> languages;
  };
  const ListRow lists[] = {
      {L"de-DE\0en-US\0\0"sv, {"de-DE", "en-US"}},
      {L"cs-CZ\0\0"sv, {"cs-CZ"}},
      {L"\0"sv, {}},
      {L""sv, {}},
      // A list cut short still gives what it holds.
      {L"fr-FR\0es"sv, {"fr-FR", "es"}},
  };
  for (const ListRow& row : lists) {
    EXPECT_EQ(LanguagesOfNameList(row.names), row.languages);
  }
  struct IdRow {
    LANGID id;
    const char* tag;
  };
  const IdRow ids[] = {
      {0x0407, "de-DE"}, {0x0C07, "de-AT"}, {0x0405, "cs-CZ"}, {0x040C, "fr-FR"},
      {0x0C0A, "es-ES"}, {0x0409, "en-US"}, {0x0809, "en-GB"},
  };
  for (const IdRow& row : ids) {
    EXPECT_EQ(LanguageTagOf(row.id), row.tag) << std::hex << row.id;
  }
}

// Each catalog that the build compiled is among the program's resources byte for byte, found by
// its name in either case; a name that is no resource's finds nothing.
TEST(CatalogResources, HoldEachCatalogOfTheBuildByItsName) {
  const Translator::CatalogReader resources = CatalogResources(GetModuleHandleW(nullptr));
  const Translator::CatalogReader files = BuildCatalogs();
  std::vector<std::string> built;
  for (const auto& folder : std::filesystem::directory_iterator(TOCKWELL_TEST_LOCALE_DIR)) {
    built.push_back(folder.path().filename().string());
  }
  EXPECT_FALSE(built.empty()) << "no catalog in " << TOCKWELL_TEST_LOCALE_DIR;
  for (const std::string& language : built) {
    SCOPED_TRACE(language);
    const std::optional<std::string> file = files(language);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(resources(language), file);
    std::string upper = language;
    for (char& c : upper) {
      c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    EXPECT_EQ(resources(upper), file);
  }
  for (const std::string name : {"de_AT", "pt", "", "#1", "de-DE", "../de"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(resources(name), std::nullopt);
  }
  EXPECT_EQ(Translator::ForLanguages({"de-AT", "cs-CZ"}, resources).languages(),
            (std::vector<std::string>{"de", "cs"}));
}

}  // namespace
}  // namespace tockwell::testing
