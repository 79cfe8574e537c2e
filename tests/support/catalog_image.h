#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tockwell::testing {

// A GNU message catalog image as msgfmt lays one out: the header, the table of originals, the
// table of translations, then the strings, each followed by a NUL.
struct CatalogEntry {
  std::string original;  // "singular\0plural" for a plural message
  std::string translation;
};
enum class ByteOrder { kLittle, kBig };

inline void PutWord(std::string& image, std::size_t offset, std::uint32_t value,
                    ByteOrder order = ByteOrder::kLittle) {
  for (int i = 0; i < 4; ++i) {
    const int shift = order == ByteOrder::kLittle ? 8 * i : 8 * (3 - i);
    image[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
  }
}

// The header's offsets of the count and the two tables, and where an entry's length and offset
// stand, for tests that damage an image.
inline constexpr std::size_t kCountAt = 8;
inline constexpr std::size_t kOriginalsAt = 12;
inline constexpr std::size_t kTranslationsAt = 16;
inline constexpr std::size_t kFirstOriginalAt = 28;

inline std::string CatalogImage(std::vector<CatalogEntry> entries,
                                ByteOrder order = ByteOrder::kLittle) {
  std::sort(entries.begin(), entries.end(),
            [](const CatalogEntry& a, const CatalogEntry& b) { return a.original < b.original; });
  const auto count = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t originals = kFirstOriginalAt;
  const std::uint32_t translations = originals + 8 * count;
  std::string image(translations + 8 * count, '\0');
  PutWord(image, 0, 0x950412DE, order);
  PutWord(image, kCountAt, count, order);
  PutWord(image, kOriginalsAt, originals, order);
  PutWord(image, kTranslationsAt, translations, order);
  const auto add = [&](std::size_t table, std::size_t index, const std::string& text) {
    PutWord(image, table + 8 * index, static_cast<std::uint32_t>(text.size()), order);
    PutWord(image, table + 8 * index + 4, static_cast<std::uint32_t>(image.size()), order);
    image += text;
    image += '\0';
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    add(originals, i, entries[i].original);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    add(translations, i, entries[i].translation);
  }
  return image;
}

inline std::string CatalogHeader(const std::string& plural_forms) {
  return "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + plural_forms + "\n";
}

}  // namespace tockwell::testing
