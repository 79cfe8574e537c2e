#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tockwell {

// White space as the settings dialog trims it: U+0009..U+000D, U+0020, U+00A0 and, above
// U+00FF, the Unicode space, line and paragraph separators. Independent of the C locale.
bool IsWhiteSpace(char16_t c);

// Trims white space from the end, then from the start, in place.
void TrimWhiteSpace(std::u16string& text);

// UTF-16 to UTF-8; nothing when the text holds an unpaired surrogate.
std::optional<std::string> ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string FromUtf8(std::string_view text);

// "%d" of an integer, in UTF-16.
std::u16string DecimalText(long long value);

}  // namespace tockwell
