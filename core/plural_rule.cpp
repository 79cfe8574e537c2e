#include "core/plural_rule.h"

#include <optional>
#include <string>

namespace tockwell {
namespace {

using Kind = PluralRule::Node::Kind;

// Real rules have a few dozen nodes; the limits keep a hostile header from exhausting the stack
// in the parser or the evaluation, which both recurse.
constexpr std::size_t kMostNodes = 256;
constexpr int kDeepestNesting = 32;
constexpr std::uint64_t kMostForms = 16;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A recursive-descent parser over the C grammar's precedence levels, lowest first.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // The whole text as one expression; nothing when it is not one.
  std::optional<std::vector<PluralRule::Node>> ParseAll() {
    if (!Choice() || (SkipSpace(), at_ != text_.size())) {
      return std::nullopt;
    }
    return std::move(nodes_);
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Take(std::string_view token) {
    SkipSpace();
    if (text_.substr(at_, token.size()) != token) {
      return false;
    }
    // "<" must not take the start of "<=", nor "!" that of "!=".
    if (token.size() == 1 && at_ + 1 < text_.size() && text_[at_ + 1] == '=' &&
        (token == "<" || token == ">" || token == "!")) {
      return false;
    }
    at_ += token.size();
    return true;
  }

  std::optional<std::uint32_t> Add(Kind kind, std::uint32_t a = 0, std::uint32_t b = 0,
                                   std::uint32_t c = 0, std::uint64_t number = 0) {
    if (nodes_.size() >= kMostNodes) {
      return std::nullopt;
    }
    nodes_.push_back({.kind = kind, .number = number, .operands = {a, b, c}});
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }

  // condition ? choice : choice, right to left.
  std::optional<std::uint32_t> Choice() {
    if (++depth_ > kDeepestNesting) {
      return std::nullopt;
    }
    std::optional<std::uint32_t> result = Or();
    if (result && Take("?")) {
      const std::optional<std::uint32_t> then = Choice();
      if (!then || !Take(":")) {
        return std::nullopt;
      }
      const std::optional<std::uint32_t> otherwise = Choice();
      result = otherwise ? Add(Kind::kChoice, *result, *then, *otherwise) : std::nullopt;
    }
    --depth_;
    return result;
  }

  struct Operator {
    std::string_view token;
    Kind kind;
  };

  // One left-associative level: operand (operator operand)*.
  template <typename Next>
  std::optional<std::uint32_t> Level(std::initializer_list<Operator> operators, Next next) {
    std::optional<std::uint32_t> left = (this->*next)();
    while (left) {
      const Operator* found = nullptr;
      for (const Operator& candidate : operators) {
        if (Take(candidate.token)) {
          found = &candidate;
          break;
        }
      }
      if (found == nullptr) {
        break;
      }
      const std::optional<std::uint32_t> right = (this->*next)();
      left = right ? Add(found->kind, *left, *right) : std::nullopt;
    }
    return left;
  }

  std::optional<std::uint32_t> Or() { return Level({{"||", Kind::kOr}}, &Parser::And); }
  std::optional<std::uint32_t> And() { return Level({{"&&", Kind::kAnd}}, &Parser::Equality); }
  std::optional<std::uint32_t> Equality() {
    return Level({{"==", Kind::kEqual}, {"!=", Kind::kNotEqual}}, &Parser::Relation);
  }
  std::optional<std::uint32_t> Relation() {
    return Level({{"<=", Kind::kLessOrEqual},
                  {">=", Kind::kGreaterOrEqual},
                  {"<", Kind::kLess},
                  {">", Kind::kGreater}},
                 &Parser::Sum);
  }
  std::optional<std::uint32_t> Sum() {
    return Level({{"+", Kind::kAdd}, {"-", Kind::kSubtract}}, &Parser::Product);
  }
  std::optional<std::uint32_t> Product() {
    return Level({{"*", Kind::kMultiply}, {"/", Kind::kDivide}, {"%", Kind::kRemainder}},
                 &Parser::Unary);
  }

  std::optional<std::uint32_t> Unary() {
    if (Take("!")) {
      if (++depth_ > kDeepestNesting) {
        return std::nullopt;
      }
      const std::optional<std::uint32_t> operand = Unary();
      --depth_;
      return operand ? Add(Kind::kNot, *operand) : std::nullopt;
    }
    return Primary();
  }

  std::optional<std::uint32_t> Primary() {
    if (Take("(")) {
      const std::optional<std::uint32_t> inner = Choice();
      return inner && Take(")") ? inner : std::nullopt;
    }
    if (Take("n")) {
      return Add(Kind::kCount);
    }
    SkipSpace();
    if (at_ >= text_.size() || !IsDigit(text_[at_])) {
      return std::nullopt;
    }
    std::uint64_t number = 0;
    while (at_ < text_.size() && IsDigit(text_[at_])) {
      const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
      if (number > (UINT64_MAX - digit) / 10) {
        return std::nullopt;
      }
      number = number * 10 + digit;
      ++at_;
    }
    return Add(Kind::kNumber, 0, 0, 0, number);
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
  std::vector<PluralRule::Node> nodes_;
};

// The value of `key=` up to the next ';' (or the end); nothing when the key is missing.
std::optional<std::string_view> Field(std::string_view text, std::string_view key) {
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    // A whole word: "plural=" must not be found inside "nplurals=".
    if (at > 0 && text[at - 1] != ' ' && text[at - 1] != ';' && text[at - 1] != '\t') {
      continue;
    }
    std::size_t value = at + key.size();
    while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) {
      ++value;
    }
    if (value >= text.size() || text[value] != '=') {
      continue;
    }
    ++value;
    const std::size_t end = text.find(';', value);
    return text.substr(value, end == std::string_view::npos ? text.size() - value : end - value);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> Evaluate(const std::vector<PluralRule::Node>& nodes,
                                      std::uint32_t index, std::uint64_t n) {
  const PluralRule::Node& node = nodes[index];
  const auto operand = [&](int which) { return Evaluate(nodes, node.operands[which], n); };
  switch (node.kind) {
    case Kind::kCount:
      return n;
    case Kind::kNumber:
      return node.number;
    case Kind::kNot: {
      const std::optional<std::uint64_t> a = operand(0);
      return a ? std::optional<std::uint64_t>(*a == 0) : std::nullopt;
    }
    case Kind::kChoice: {
      const std::optional<std::uint64_t> condition = operand(0);
      return condition ? operand(*condition != 0 ? 1 : 2) : std::nullopt;
    }
    case Kind::kAnd: {
      const std::optional<std::uint64_t> a = operand(0);
      if (!a || *a == 0) {
        return a ? std::optional<std::uint64_t>(0) : std::nullopt;
      }
      const std::optional<std::uint64_t> b = operand(1);
      return b ? std::optional<std::uint64_t>(*b != 0) : std::nullopt;
    }
    case Kind::kOr: {
      const std::optional<std::uint64_t> a = operand(0);
      if (!a || *a != 0) {
        return a ? std::optional<std::uint64_t>(1) : std::nullopt;
      }
      const std::optional<std::uint64_t> b = operand(1);
      return b ? std::optional<std::uint64_t>(*b != 0) : std::nullopt;
    }
    default:
      break;
  }
  const std::optional<std::uint64_t> a = operand(0);
  const std::optional<std::uint64_t> b = operand(1);
  if (!a || !b) {
    return std::nullopt;
  }
  switch (node.kind) {
    case Kind::kMultiply:
      return *a * *b;
    case Kind::kDivide:
      return *b == 0 ? std::nullopt : std::optional<std::uint64_t>(*a / *b);
    case Kind::kRemainder:
      return *b == 0 ? std::nullopt : std::optional<std::uint64_t>(*a % *b);
    case Kind::kAdd:
      return *a + *b;
    case Kind::kSubtract:
      return *a - *b;
    case Kind::kLess:
      return *a < *b;
    case Kind::kGreater:
      return *a > *b;
    case Kind::kLessOrEqual:
      return *a <= *b;
    case Kind::kGreaterOrEqual:
      return *a >= *b;
    case Kind::kEqual:
      return *a == *b;
    case Kind::kNotEqual:
      return *a != *b;
    default:
      return std::nullopt;
  }
}

std::size_t GermanicForm(std::uint64_t n, std::size_t form_count) {
  return n != 1 && form_count > 1 ? 1 : 0;
}

}  // namespace

PluralRule PluralRule::Parse(std::string_view plural_forms) {
  const std::optional<std::string_view> count = Field(plural_forms, "nplurals");
  const std::optional<std::string_view> expression = Field(plural_forms, "plural");
  if (!count || !expression) {
    return PluralRule();
  }
  std::uint64_t forms = 0;
  std::size_t digits = 0;
  for (const char c : *count) {
    if (c == ' ' || c == '\t') {
      continue;
    }
    if (!IsDigit(c) || ++digits > 2) {
      return PluralRule();
    }
    forms = forms * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (forms == 0 || forms > kMostForms) {
    return PluralRule();
  }
  std::optional<std::vector<Node>> nodes = Parser(*expression).ParseAll();
  if (!nodes || nodes->empty()) {
    return PluralRule();
  }
  PluralRule rule;
  rule.form_count_ = static_cast<std::size_t>(forms);
  rule.nodes_ = std::move(*nodes);
  return rule;
}

std::size_t PluralRule::FormOf(std::uint64_t n) const {
  if (nodes_.empty()) {
    return GermanicForm(n, form_count_);
  }
  const std::optional<std::uint64_t> form =
      Evaluate(nodes_, static_cast<std::uint32_t>(nodes_.size() - 1), n);
  if (!form) {
    return GermanicForm(n, form_count_);
  }
  return *form < form_count_ ? static_cast<std::size_t>(*form) : 0;
}

}  // namespace tockwell
