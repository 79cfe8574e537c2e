#include "platform/languages/program_catalogs.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "core/language_choice.h"
#include "platform/system/running_program.h"

namespace tockwell {

std::filesystem::path ProgramLocaleFolder(const std::filesystem::path& program) {
  return program.parent_path().parent_path() / "share" / "locale";
}

Translator UserTranslator() {
  const std::vector<std::string> languages =
      LanguagesOfEnvironment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      });
  // English needs no catalog, and no look at the disk.
  if (CatalogNamesFor(languages).empty()) {
    return Translator();
  }
  return Translator::ForLanguages(
      languages, CatalogFolder(ProgramLocaleFolder(RunningProgramPath()), kTextDomain));
}

}  // namespace tockwell
