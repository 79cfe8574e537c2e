#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/message_catalog.h"

namespace tockwell {

// The program's texts in the user's languages: the catalogs found for them, most wanted first,
// each message taken from the first catalog that translates it, and English, the texts as the
// code writes them, where none does.
class Translator {
 public:
  // The image of the catalog of that name ("de", "pt_BR"); nothing when there is none.
  using CatalogReader = std::function<std::optional<std::string>(const std::string& name)>;

  // English alone.
  Translator() = default;
  // The catalogs of the languages asked for (as CatalogNamesFor names them) that the reader
  // finds and that are valid; a damaged one is passed over as a missing one is.
  static Translator ForLanguages(const std::vector<std::string>& languages,
                                 const CatalogReader& read);

  std::u16string Translate(std::u16string_view english) const;
  // The form for the count; in English the singular for 1 and the plural otherwise.
  std::u16string TranslatePlural(std::u16string_view singular, std::u16string_view plural,
                                 std::uint64_t n) const;
  // The same in one of this translator's languages (or English), for a text that is said in the
  // language of the voice that says it rather than the first one the user asks for.
  std::u16string TranslatePluralIn(std::string_view language, std::u16string_view singular,
                                   std::u16string_view plural, std::uint64_t n) const;

  // The names of its catalogs, most wanted first; empty for English alone.
  std::vector<std::string> languages() const;

 private:
  std::vector<std::pair<std::string, MessageCatalog>> catalogs_;
};

// The reader of the catalogs of one text domain under a folder laid out as a system's locale
// folder: FOLDER/NAME/LC_MESSAGES/DOMAIN.mo.
Translator::CatalogReader CatalogFolder(std::filesystem::path folder, std::string domain);

}  // namespace tockwell
