#include "core/translation.h"

#include <utility>

#include "core/text.h"

namespace tockwell {
namespace {

Translator& Process() {
  static Translator translator;
  return translator;
}

}  // namespace

void SetProcessTranslator(Translator translator) {
  Process() = std::move(translator);
}

const Translator& ProcessTranslator() {
  return Process();
}

std::u16string Tr(std::u16string_view english) {
  return Process().Translate(english);
}

std::string TrUtf8(std::u16string_view english) {
  // A catalog's text came from UTF-8 and the code's own is valid: neither holds a lone surrogate.
  return ToUtf8(Tr(english)).value_or(std::string());
}

std::u16string TrN(std::u16string_view singular, std::u16string_view plural, std::uint64_t n) {
  return Process().TranslatePlural(singular, plural, n);
}

std::u16string TrNIn(std::string_view language, std::u16string_view singular,
                     std::u16string_view plural, std::uint64_t n) {
  return Process().TranslatePluralIn(language, singular, plural, n);
}

}  // namespace tockwell
