#include "core/message_catalog.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/catalog_image.h"
#include "tests/support/translation_guard.h"

namespace tockwell::testing {
namespace {

using namespace std::string_literals;

const std::string kCzechRule = "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;";

std::vector<CatalogEntry> Czech() {
  return {
      {"", CatalogHeader(kCzechRule)},
      {"Settings", "Nastavení"},
      {"%d hours.\0%d hours."s, "%d hodina.\0%d hodiny.\0%d hodin."s},
  };
}

std::u16string Found(const std::optional<std::u16string_view>& text) {
  return text ? std::u16string(*text) : u"(none)";
}

TEST(MessageCatalog, ReadsMessagesAndPluralFormsInEitherByteOrder) {
  for (const ByteOrder order : {ByteOrder::kLittle, ByteOrder::kBig}) {
    SCOPED_TRACE(order == ByteOrder::kLittle ? "little-endian" : "big-endian");
    const std::optional<MessageCatalog> catalog =
        MessageCatalog::FromImage(CatalogImage(Czech(), order));
    ASSERT_TRUE(catalog.has_value());
    EXPECT_EQ(Found(catalog->Find(u"Settings")), u"Nastavení");
    EXPECT_EQ(catalog->Find(u"Cancel"), std::nullopt);
    EXPECT_EQ(catalog->Find(u"settings"), std::nullopt);
    EXPECT_EQ(catalog->plural_rule().form_count(), 3u);
    const std::pair<std::uint64_t, std::u16string> forms[] = {
        {1, u"%d hodina."}, {2, u"%d hodiny."}, {4, u"%d hodiny."},
        {5, u"%d hodin."},  {21, u"%d hodin."}, {0, u"%d hodin."},
    };
    for (const auto& [n, form] : forms) {
      EXPECT_EQ(Found(catalog->FindPlural(u"%d hours.", n)), form) << n;
    }
  }
}

TEST(MessageCatalog, LeftOutTranslationsAndFormsAreMissingAndTheGermanicRuleIsTheDefault) {
  const std::optional<MessageCatalog> catalog = MessageCatalog::FromImage(CatalogImage({
      {"Cancel", ""},
      {"%d files\0%d files"s, "%d Datei\0"s},
      {"Show", "Anzeigen"},
  }));
  ASSERT_TRUE(catalog.has_value());
  EXPECT_EQ(catalog->Find(u"Cancel"), std::nullopt);
  EXPECT_EQ(Found(catalog->FindPlural(u"%d files", 1)), u"%d Datei");
  EXPECT_EQ(catalog->FindPlural(u"%d files", 2), std::nullopt) << "an empty form";
  EXPECT_EQ(Found(catalog->Find(u"Show")), u"Anzeigen");
  EXPECT_EQ(catalog->plural_rule().form_count(), 2u);
}

// Each row damages a valid image one way; the reader must refuse it whole and read nothing past
// its end (the sanitized build checks the second).
TEST(MessageCatalog, RefusesADamagedOrMisleadingImage) {
  const std::string valid = CatalogImage(Czech());
  ASSERT_TRUE(MessageCatalog::FromImage(valid).has_value());
  struct Row {
    const char* what;
    std::string image;
  };
  const auto with_word = [&](std::size_t at, std::uint32_t value) {
    std::string image = valid;
    PutWord(image, at, value);
    return image;
  };
  std::string no_nul = valid;
  no_nul.back() = 'x';
  std::string bad_magic = valid;
  bad_magic[0] = 'x';
  const Row rows[] = {
      {"empty", ""},
      {"shorter than its header", valid.substr(0, 27)},
      {"another magic number", bad_magic},
      {"a later major revision", with_word(4, 2u << 16)},
      {"more messages than the file holds", with_word(kCountAt, 0x7FFFFFFF)},
      {"its originals' table past the end", with_word(kOriginalsAt, 0xFFFFFFF0)},
      {"its translations' table past the end", with_word(kTranslationsAt, valid.size() - 8)},
      {"a string longer than the file", with_word(kFirstOriginalAt, 0xFFFFFFFF)},
      {"a string that starts past the end", with_word(kFirstOriginalAt + 4, 0xFFFFFFFF)},
      {"a string without its NUL", no_nul},
      {"a string that runs into the next", with_word(kFirstOriginalAt, 1)},
      {"a catalog in another character set",
       CatalogImage(
           {{"", "Content-Type: text/plain; charset=ISO-8859-2\n"}, {"Settings", "\xAE"}})},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(MessageCatalog::FromImage(row.image).has_value()) << row.what;
  }
}

// Every image cut short, and every byte of a valid one replaced, is read within its bounds: no
// cut image is taken (its last string loses its NUL), and a changed one may be taken or not.
TEST(MessageCatalog, EveryCutOrChangedImageIsReadWithinItsBounds) {
  const std::string valid = CatalogImage(Czech(), ByteOrder::kBig);
  for (std::size_t size = 0; size < valid.size(); ++size) {
    EXPECT_FALSE(MessageCatalog::FromImage(valid.substr(0, size)).has_value()) << size;
  }
  for (std::size_t at = 0; at < valid.size(); ++at) {
    for (const char value : {'\0', '\x7F', '\xFF'}) {
      std::string changed = valid;
      changed[at] = value;
      if (const std::optional<MessageCatalog> catalog = MessageCatalog::FromImage(changed)) {
        catalog->FindPlural(u"%d hours.", 5);
      }
    }
  }
}

// msgfmt's own images of the project's catalogs, in the build: each language's plural rule as
// its header states it.
TEST(MessageCatalog, ReadsTheProjectsCatalogsAsMsgfmtWroteThem) {
  struct Row {
    std::string language;
    std::u16string settings;
    std::vector<std::pair<std::uint64_t, std::u16string>> hours;
  };
  const Row rows[] = {
      {"cs",
       u"Nastavení",
       {{1, u"%d hodina."},
        {2, u"%d hodiny."},
        {5, u"%d hodin."},
        {21, u"%d hodin."},
        {0, u"%d hodin."}}},
      {"de", u"Einstellungen", {{1, u"%d Uhr."}, {2, u"%d Uhr."}, {0, u"%d Uhr."}}},
      {"fr", u"Paramètres", {{0, u"%d heure."}, {1, u"%d heure."}, {2, u"%d heures."}}},
      {"es", u"Configuración", {{1, u"%d hora."}, {0, u"%d horas."}, {21, u"%d horas."}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.language);
    const std::optional<std::string> image = BuildCatalogs()(row.language);
    ASSERT_TRUE(image.has_value());
    const std::optional<MessageCatalog> catalog = MessageCatalog::FromImage(*image);
    ASSERT_TRUE(catalog.has_value());
    EXPECT_EQ(Found(catalog->Find(u"Settings")), row.settings);
    for (const auto& [n, form] : row.hours) {
      EXPECT_EQ(Found(catalog->FindPlural(u"%d hours.", n)), form) << n;
    }
  }
}

}  // namespace
}  // namespace tockwell::testing
