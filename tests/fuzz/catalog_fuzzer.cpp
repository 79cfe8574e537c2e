// libFuzzer entry point (clang -fsanitize=fuzzer) for what a catalog file reaches: the reader of
// its image, the plural rule of its header and the placeholders of its texts. Seeded with the
// project's own catalogs, which scripts/test.sh copies into the corpus.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/message_catalog.h"
#include "core/plural_rule.h"
#include "core/text.h"
#include "core/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const std::optional<tockwell::MessageCatalog> catalog =
          tockwell::MessageCatalog::FromImage(input)) {
    for (const std::uint64_t n : {0, 1, 2, 5, 21, 100}) {
      catalog->FindPlural(u"%d hours.", n);
    }
    if (const auto settings = catalog->Find(u"Settings")) {
      tockwell::FormatText(*settings, {u"a", 1});
    }
  }
  const tockwell::PluralRule rule = tockwell::PluralRule::Parse(input);
  for (std::uint64_t n = 0; n < 32; ++n) {
    if (rule.FormOf(n) >= rule.form_count()) {
      __builtin_trap();
    }
  }
  tockwell::FormatText(tockwell::FromUtf8(input), {u"text", 42});
  return 0;
}
