#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/translator.h"

namespace tockwell {

// The process's one translator, English until the program sets another: set once at the start,
// before any window or thread exists, and read-only afterwards, so that every thread may read it
// without a lock.
void SetProcessTranslator(Translator translator);
const Translator& ProcessTranslator();

// The user's text for an English one, in the process's language. These are the keywords that
// xgettext extracts the catalog's template by: their texts must be literals, written whole.
std::u16string Tr(std::u16string_view english);
std::u16string TrN(std::u16string_view singular, std::u16string_view plural, std::uint64_t n);
// Tr in UTF-8, for a message that travels as the project's error type's.
std::string TrUtf8(std::u16string_view english);
// The plural message in one of the process's languages rather than the first: a sentence said in
// the language of the voice that says it.
std::u16string TrNIn(std::string_view language, std::u16string_view singular,
                     std::u16string_view plural, std::uint64_t n);

// Marks a text for the catalog where it is defined, as a constant; Tr translates it where it is
// shown.
constexpr std::u16string_view TrNoop(std::u16string_view english) {
  return english;
}

}  // namespace tockwell
