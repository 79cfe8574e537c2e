#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tockwell {

// A catalog's rule for which plural form a count takes: its header's Plural-Forms value, such
// as "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;". The expression is the C subset
// gettext uses (n, integers, ! * / % + - < > <= >= == != && || ?: and parentheses), computed in
// unsigned arithmetic as gettext does.
class PluralRule {
 public:
  // The Germanic rule, n != 1, with two forms: English's, and the fallback for a rule that is
  // missing or malformed.
  PluralRule() = default;
  static PluralRule Parse(std::string_view plural_forms);

  // The index of the form for the count, always below form_count(): a result out of range
  // takes form 0, as gettext does, and a division by zero takes the Germanic rule.
  std::size_t FormOf(std::uint64_t n) const;
  std::size_t form_count() const { return form_count_; }

  // One operation of the expression; its operands are earlier nodes.
  struct Node {
    enum class Kind : std::uint8_t {
      kCount,
      kNumber,
      kNot,
      kMultiply,
      kDivide,
      kRemainder,
      kAdd,
      kSubtract,
      kLess,
      kGreater,
      kLessOrEqual,
      kGreaterOrEqual,
      kEqual,
      kNotEqual,
      kAnd,
      kOr,
      kChoice,
    };
    Kind kind = Kind::kCount;
    std::uint64_t number = 0;
    std::uint32_t operands[3] = {0, 0, 0};
  };

 private:
  std::size_t form_count_ = 2;
  // Empty for the Germanic rule; otherwise the expression's nodes, each after its operands,
  // the root last.
  std::vector<Node> nodes_;
};

}  // namespace tockwell
