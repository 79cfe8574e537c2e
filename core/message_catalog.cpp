#include "core/message_catalog.h"

#include "core/text.h"

namespace tockwell {
namespace {

constexpr std::uint32_t kMagic = 0x950412DE;
constexpr std::uint32_t kSwappedMagic = 0xDE120495;
constexpr std::size_t kHeaderSize = 28;

// The image's fixed-size fields, in the byte order its magic number gives.
class Image {
 public:
  Image(std::string_view bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

  // Nothing past the end.
  std::optional<std::uint32_t> Word(std::uint64_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < 4) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<unsigned char>(bytes_[offset + (big_endian_ ? i : 3 - i)]);
      value = (value << 8) | byte;
    }
    return value;
  }

  // The string a table's entry describes: its length and offset, and the NUL after it, all
  // inside the image.
  std::optional<std::string_view> String(std::uint64_t table, std::uint64_t index) const {
    const std::optional<std::uint32_t> length = Word(table + index * 8);
    const std::optional<std::uint32_t> offset = Word(table + index * 8 + 4);
    if (!length || !offset) {
      return std::nullopt;
    }
    const std::uint64_t end = std::uint64_t{*offset} + *length;
    if (end >= bytes_.size() || bytes_[end] != '\0') {
      return std::nullopt;
    }
    return bytes_.substr(*offset, *length);
  }

 private:
  std::string_view bytes_;
  bool big_endian_;
};

// ASCII only, whatever the C locale says.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return lowered;
}

// The value of one "Name: value" line of the header entry.
std::optional<std::string_view> HeaderField(std::string_view header, std::string_view name) {
  std::size_t line = 0;
  while (line < header.size()) {
    std::size_t end = header.find('\n', line);
    if (end == std::string_view::npos) {
      end = header.size();
    }
    const std::string_view text = header.substr(line, end - line);
    if (text.size() > name.size() && text[name.size()] == ':' &&
        Lowered(text.substr(0, name.size())) == Lowered(name)) {
      return text.substr(name.size() + 1);
    }
    line = end + 1;
  }
  return std::nullopt;
}

// The reader converts from UTF-8 itself; a catalog in another character set would show as
// replacement characters, so it is refused whole.
bool InUtf8(std::string_view header) {
  const std::optional<std::string_view> type = HeaderField(header, "Content-Type");
  if (!type) {
    return true;
  }
  const std::string lowered = Lowered(*type);
  const std::size_t at = lowered.find("charset=");
  if (at == std::string::npos) {
    return true;
  }
  std::string charset = lowered.substr(at + 8);
  charset = charset.substr(0, charset.find_first_of(" ;\t\r"));
  return charset == "utf-8" || charset == "utf8" || charset == "ascii" || charset == "us-ascii";
}

std::vector<std::u16string> FormsOf(std::string_view translation) {
  std::vector<std::u16string> forms;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = translation.find('\0', start);
    forms.push_back(FromUtf8(translation.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) {
      return forms;
    }
    start = end + 1;
  }
}

}  // namespace

std::optional<MessageCatalog> MessageCatalog::FromImage(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> magic = Image(bytes, false).Word(0);
  if (magic != kMagic && magic != kSwappedMagic) {
    return std::nullopt;
  }
  const Image image(bytes, magic == kSwappedMagic);
  // Major revisions 0 and 1 share the table layout; 1 adds system-dependent strings, which
  // this reader does not need.
  const std::uint32_t revision = *image.Word(4);
  const std::uint32_t count = *image.Word(8);
  const std::uint64_t originals = *image.Word(12);
  const std::uint64_t translations = *image.Word(16);
  if ((revision >> 16) > 1) {
    return std::nullopt;
  }
  // Both tables whole inside the image before a single entry is read: a count larger than the
  // file is refused at once, not after billions of failed reads.
  const std::uint64_t table_size = std::uint64_t{count} * 8;
  if (originals > bytes.size() || bytes.size() - originals < table_size ||
      translations > bytes.size() || bytes.size() - translations < table_size) {
    return std::nullopt;
  }
  MessageCatalog catalog;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::optional<std::string_view> original = image.String(originals, index);
    const std::optional<std::string_view> translation = image.String(translations, index);
    if (!original || !translation) {
      return std::nullopt;
    }
    if (original->empty()) {
      if (!InUtf8(*translation)) {
        return std::nullopt;
      }
      if (const auto plural_forms = HeaderField(*translation, "Plural-Forms")) {
        catalog.plural_rule_ = PluralRule::Parse(*plural_forms);
      }
      continue;
    }
    if (translation->empty()) {
      continue;
    }
    // A plural message is stored as "singular\0plural"; it is found by its singular.
    const std::string_view singular = original->substr(0, original->find('\0'));
    catalog.messages_.insert_or_assign(FromUtf8(singular), FormsOf(*translation));
  }
  return catalog;
}

std::optional<std::u16string_view> MessageCatalog::Find(std::u16string_view english) const {
  const auto found = messages_.find(english);
  // An empty form is a translation left out, not an empty text.
  if (found == messages_.end() || found->second.front().empty()) {
    return std::nullopt;
  }
  return std::u16string_view(found->second.front());
}

std::optional<std::u16string_view> MessageCatalog::FindPlural(std::u16string_view singular,
                                                              std::uint64_t n) const {
  const auto found = messages_.find(singular);
  if (found == messages_.end()) {
    return std::nullopt;
  }
  const std::size_t form = plural_rule_.FormOf(n);
  if (form >= found->second.size() || found->second[form].empty()) {
    return std::nullopt;
  }
  return std::u16string_view(found->second[form]);
}

}  // namespace tockwell
