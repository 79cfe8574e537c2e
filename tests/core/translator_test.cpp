#include "core/translator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/translation.h"
#include "tests/support/catalog_image.h"
#include "tests/support/temp_config_dir.h"

namespace tockwell::testing {
namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

const std::string kGermanHeader = CatalogHeader("nplurals=2; plural=(n != 1);");
const std::string kCzechHeader =
    CatalogHeader("nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;");

// Catalogs in memory, by name; it counts what was asked for.
struct Shelf {
  explicit Shelf(std::map<std::string, std::string> shelved) : images(std::move(shelved)) {}

  std::map<std::string, std::string> images;
  std::vector<std::string> asked;

  Translator::CatalogReader Reader() {
    return [this](const std::string& name) -> std::optional<std::string> {
      asked.push_back(name);
      const auto found = images.find(name);
      return found == images.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
  }
};

TEST(Translator, EachMessageComesFromTheFirstCatalogThatTranslatesIt) {
  Shelf shelf(
      {{"de_AT", CatalogImage({{"", kGermanHeader}, {"Settings", "Optionen"}})},
       {"de", CatalogImage(
                  {{"", kGermanHeader}, {"Settings", "Einstellungen"}, {"Cancel", "Abbrechen"}})}});
  const Translator translator = Translator::ForLanguages({"de_AT.UTF-8"}, shelf.Reader());
  EXPECT_EQ(shelf.asked, (Names{"de_AT", "de"}));
  EXPECT_EQ(translator.languages(), (Names{"de_AT", "de"}));
  EXPECT_EQ(translator.Translate(u"Settings"), u"Optionen");
  EXPECT_EQ(translator.Translate(u"Cancel"), u"Abbrechen");
  EXPECT_EQ(translator.Translate(u"Stop sound"), u"Stop sound");
}

TEST(Translator, AMissingOrDamagedCatalogIsPassedOver) {
  std::string cut = CatalogImage({{"", kCzechHeader}, {"Settings", "Nastavení"}});
  cut.pop_back();
  Shelf shelf(
      {{"cs", cut}, {"de", CatalogImage({{"", kGermanHeader}, {"Settings", "Einstellungen"}})}});
  const Translator translator = Translator::ForLanguages({"fr", "cs", "de"}, shelf.Reader());
  EXPECT_EQ(translator.languages(), Names{"de"});
  EXPECT_EQ(translator.Translate(u"Settings"), u"Einstellungen");
}

TEST(Translator, EnglishReadsNoCatalogAndTakesTheGermanicPlural) {
  Shelf shelf({{"de", CatalogImage({{"Settings", "Einstellungen"}})}});
  const Translator translator = Translator::ForLanguages({"en_GB.UTF-8", "de"}, shelf.Reader());
  EXPECT_TRUE(shelf.asked.empty());
  EXPECT_TRUE(translator.languages().empty());
  EXPECT_EQ(translator.Translate(u"Settings"), u"Settings");
  EXPECT_EQ(translator.TranslatePlural(u"%d file", u"%d files", 1), u"%d file");
  EXPECT_EQ(translator.TranslatePlural(u"%d file", u"%d files", 0), u"%d files");
}

// The spoken hour's sentence is worded in the voice's language, which may be a later one of the
// user's than the first, or English.
TEST(Translator, APluralInOneOfItsLanguages) {
  Shelf shelf(
      {{"cs", CatalogImage({{"", kCzechHeader},
                            {"%d hours.\0%d hours."s, "%d hodina.\0%d hodiny.\0%d hodin."s}})},
       {"de",
        CatalogImage({{"", kGermanHeader}, {"%d hours.\0%d hours."s, "%d Uhr.\0%d Uhr."s}})}});
  const Translator translator = Translator::ForLanguages({"cs", "de"}, shelf.Reader());
  EXPECT_EQ(translator.TranslatePlural(u"%d hours.", u"%d hours.", 2), u"%d hodiny.");
  EXPECT_EQ(translator.TranslatePluralIn("de", u"%d hours.", u"%d hours.", 2), u"%d Uhr.");
  EXPECT_EQ(translator.TranslatePluralIn("en", u"%d hours.", u"%d hours.", 1), u"%d hours.");
  EXPECT_EQ(translator.TranslatePluralIn("fr", u"%d hours.", u"%d hours.", 1), u"%d hours.");
}

TEST(Translator, TheProcessTranslatorIsEnglishUntilSet) {
  EXPECT_EQ(Tr(u"Settings"), u"Settings");
  Shelf shelf(
      {{"cs", CatalogImage({{"", kCzechHeader},
                            {"Settings", "Nastavení"},
                            {"%d hours.\0%d hours."s, "%d hodina.\0%d hodiny.\0%d hodin."s}})}});
  SetProcessTranslator(Translator::ForLanguages({"cs_CZ"}, shelf.Reader()));
  EXPECT_EQ(Tr(u"Settings"), u"Nastavení");
  EXPECT_EQ(TrUtf8(u"Settings"), "Nastaven\xC3\xAD");
  EXPECT_EQ(TrN(u"%d hours.", u"%d hours.", 5), u"%d hodin.");
  EXPECT_EQ(TrNIn("en", u"%d hours.", u"%d hours.", 5), u"%d hours.");
  EXPECT_EQ(Tr(TrNoop(u"Cancel")), u"Cancel");
  SetProcessTranslator(Translator());
  EXPECT_EQ(Tr(u"Settings"), u"Settings");
}

TEST(Translator, CatalogsAreReadFromALocaleFolder) {
  const TempConfigDir folder;
  const std::filesystem::path messages = folder.root() / "cs" / "LC_MESSAGES";
  std::filesystem::create_directories(messages);
  std::ofstream(messages / "tockwell.mo", std::ios::binary)
      << CatalogImage({{"", kCzechHeader}, {"Settings", "Nastavení"}});
  std::filesystem::create_directories(folder.root() / "de" / "LC_MESSAGES" / "tockwell.mo");

  const Translator::CatalogReader read = CatalogFolder(folder.root(), "tockwell");
  EXPECT_TRUE(read("cs").has_value());
  EXPECT_FALSE(read("de").has_value()) << "a folder in the catalog's place";
  EXPECT_FALSE(read("fr").has_value());
  EXPECT_EQ(Translator::ForLanguages({"cs"}, read).Translate(u"Settings"), u"Nastavení");
}

}  // namespace
}  // namespace tockwell::testing
