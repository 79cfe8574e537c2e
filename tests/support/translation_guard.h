#pragma once

#include <string>
#include <vector>

#include "core/translation.h"

namespace tockwell::testing {

// The build's own catalogs, compiled from po/ (TOCKWELL_TEST_LOCALE_DIR, the build's
// share/locale).
inline Translator::CatalogReader BuildCatalogs() {
  return CatalogFolder(TOCKWELL_TEST_LOCALE_DIR, "tockwell");
}

// The process speaks the given languages, from the build's catalogs, for the guard's scope, and
// English again after it. Nothing that reads the translator may run across the guard's bounds.
class TranslationGuard {
 public:
  explicit TranslationGuard(const std::vector<std::string>& languages) {
    SetProcessTranslator(Translator::ForLanguages(languages, BuildCatalogs()));
  }
  ~TranslationGuard() { SetProcessTranslator(Translator()); }
  TranslationGuard(const TranslationGuard&) = delete;
  TranslationGuard& operator=(const TranslationGuard&) = delete;
};

}  // namespace tockwell::testing
