#pragma once

#include <windows.h>

#include "core/translator.h"

namespace tockwell {

// The resource type of the catalogs compiled into the program (res/CMakeLists.txt): one resource
// a language, named by its catalog in upper case ("DE", "PT_BR").
inline constexpr const wchar_t* kCatalogResourceType = L"MESSAGE_CATALOG";

// The reader of the catalogs among the module's resources.
Translator::CatalogReader CatalogResources(HMODULE module);

}  // namespace tockwell
