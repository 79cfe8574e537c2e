#include "core/language_choice.h"
#include "platform/languages/display_languages.h"
#include "platform/languages/program_catalogs.h"
#include "platform/languages/resource_catalogs.h"

namespace tockwell {

Translator UserTranslator() {
  const std::vector<std::string> languages = UserDisplayLanguages();
  // An English Windows needs no catalog: the program's own texts, as they always were.
  if (CatalogNamesFor(languages).empty()) {
    return Translator();
  }
  return Translator::ForLanguages(languages, CatalogResources(::GetModuleHandleW(nullptr)));
}

}  // namespace tockwell
