#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/plural_rule.h"

namespace tockwell {

// The translations of one language, read from a GNU message catalog (a .mo file, as msgfmt
// writes it, in either byte order). The image is checked whole before anything is taken from it:
// a catalog that is damaged, cut short or made to mislead (a string past its end, a count
// larger than the file, a text in another character set than UTF-8) is refused, never read
// beyond its bounds.
class MessageCatalog {
 public:
  // Nothing when the image is not a catalog this reader can use.
  static std::optional<MessageCatalog> FromImage(std::string_view image);

  // The translation of a message, nothing when the catalog has none.
  std::optional<std::u16string_view> Find(std::u16string_view english) const;
  // The form of a plural message for the count, looked up by its singular as gettext does;
  // nothing when the catalog has no translation or lacks that form.
  std::optional<std::u16string_view> FindPlural(std::u16string_view singular,
                                                std::uint64_t n) const;

  const PluralRule& plural_rule() const { return plural_rule_; }
  std::size_t size() const { return messages_.size(); }

 private:
  // The forms of each translated message: one for a plain message, one per plural form else.
  std::map<std::u16string, std::vector<std::u16string>, std::less<>> messages_;
  PluralRule plural_rule_;
};

}  // namespace tockwell
