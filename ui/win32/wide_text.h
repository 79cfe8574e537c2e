#pragma once

#include <string>
#include <string_view>

namespace tockwell {

// On Windows wchar_t is a UTF-16 code unit, so the engine's text and the API's are the same
// bytes under two names.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

}  // namespace tockwell
