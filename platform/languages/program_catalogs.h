#pragma once

#include <filesystem>

#include "core/translator.h"

namespace tockwell {

// The text domain of the program's catalogs: tockwell.mo.
inline constexpr const char* kTextDomain = "tockwell";

// The folder of the catalogs that come with the program on Linux: share/locale beside its bin
// folder, wherever it was installed. A build lays its catalogs out the same way beside its own
// program (build/share/locale for build/app), so a program that was never installed finds them
// too.
std::filesystem::path ProgramLocaleFolder(const std::filesystem::path& program);

// A translator for the languages the user asks for, from the catalogs that come with the running
// program: on Linux those of the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) from the
// locale folder, on Windows the user's display languages from the program's resources.
Translator UserTranslator();

}  // namespace tockwell
