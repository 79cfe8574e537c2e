#include "platform/languages/resource_catalogs.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tockwell {
namespace {

// A catalog's name as a resource's: FindResourceW would read "#12" as a number, and compares
// names in upper case.
std::optional<std::wstring> ResourceName(const std::string& catalog) {
  if (catalog.empty() || !std::all_of(catalog.begin(), catalog.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
      })) {
    return std::nullopt;
  }
  std::wstring name;
  for (const char c : catalog) {
    name.push_back(static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  }
  return name;
}

}  // namespace

Translator::CatalogReader CatalogResources(HMODULE module) {
  return [module](const std::string& catalog) -> std::optional<std::string> {
    const std::optional<std::wstring> name = ResourceName(catalog);
    if (!name) {
      return std::nullopt;
    }
    // A resource lives as long as its module: nothing of it is freed.
    HRSRC found = ::FindResourceW(module, name->c_str(), kCatalogResourceType);
    HGLOBAL loaded = found != nullptr ? ::LoadResource(module, found) : nullptr;
    const void* image = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    const DWORD size = found != nullptr ? ::SizeofResource(module, found) : 0;
    if (image == nullptr || size == 0) {
      return std::nullopt;
    }
    return std::string(static_cast<const char*>(image), size);
  };
}

}  // namespace tockwell
