#include "core/translator.h"

#include <fstream>

#include "core/language_choice.h"

namespace tockwell {
namespace {

// This program's catalogs are a few kilobytes; anything far larger is not one of them.
constexpr std::streamsize kLargestCatalog = 4 << 20;

std::u16string English(std::u16string_view singular, std::u16string_view plural, std::uint64_t n) {
  return std::u16string(n == 1 ? singular : plural);
}

}  // namespace

Translator Translator::ForLanguages(const std::vector<std::string>& languages,
                                    const CatalogReader& read) {
  Translator translator;
  for (const std::string& name : CatalogNamesFor(languages)) {
    const std::optional<std::string> image = read(name);
    if (!image) {
      continue;
    }
    if (std::optional<MessageCatalog> catalog = MessageCatalog::FromImage(*image)) {
      translator.catalogs_.emplace_back(name, std::move(*catalog));
    }
  }
  return translator;
}

std::u16string Translator::Translate(std::u16string_view english) const {
  for (const auto& [name, catalog] : catalogs_) {
    if (const std::optional<std::u16string_view> found = catalog.Find(english)) {
      return std::u16string(*found);
    }
  }
  return std::u16string(english);
}

std::u16string Translator::TranslatePlural(std::u16string_view singular, std::u16string_view plural,
                                           std::uint64_t n) const {
  for (const auto& [name, catalog] : catalogs_) {
    if (const std::optional<std::u16string_view> found = catalog.FindPlural(singular, n)) {
      return std::u16string(*found);
    }
  }
  return English(singular, plural, n);
}

std::u16string Translator::TranslatePluralIn(std::string_view language,
                                             std::u16string_view singular,
                                             std::u16string_view plural, std::uint64_t n) const {
  for (const auto& [name, catalog] : catalogs_) {
    if (name != language) {
      continue;
    }
    if (const std::optional<std::u16string_view> found = catalog.FindPlural(singular, n)) {
      return std::u16string(*found);
    }
  }
  return English(singular, plural, n);
}

std::vector<std::string> Translator::languages() const {
  std::vector<std::string> names;
  for (const auto& [name, catalog] : catalogs_) {
    names.push_back(name);
  }
  return names;
}

Translator::CatalogReader CatalogFolder(std::filesystem::path folder, std::string domain) {
  return [folder = std::move(folder),
          file = std::move(domain) + ".mo"](const std::string& name) -> std::optional<std::string> {
    std::ifstream input(folder / name / "LC_MESSAGES" / file, std::ios::binary);
    if (!input) {
      return std::nullopt;
    }
    input.seekg(0, std::ios::end);
    const std::streamoff size = input.tellg();
    input.seekg(0, std::ios::beg);
    if (!input || size < 0 || size > kLargestCatalog) {
      return std::nullopt;
    }
    std::string image(static_cast<std::size_t>(size), '\0');
    input.read(image.data(), static_cast<std::streamsize>(size));
    if (input.gcount() != static_cast<std::streamsize>(size)) {
      return std::nullopt;
    }
    return image;
  };
}

}  // namespace tockwell
