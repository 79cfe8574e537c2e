#include "core/text_format.h"

#include <string>

#include "core/text.h"

namespace tockwell {
namespace {

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

}  // namespace

TextArgument::TextArgument(const std::string& utf8) : text_(FromUtf8(utf8)) {}
TextArgument::TextArgument(int value) : text_(DecimalText(value)) {}
TextArgument::TextArgument(long value) : text_(DecimalText(value)) {}
TextArgument::TextArgument(long long value) : text_(DecimalText(value)) {}

std::u16string FormatText(std::u16string_view pattern,
                          std::initializer_list<TextArgument> arguments) {
  std::u16string result;
  result.reserve(pattern.size());
  std::size_t next_argument = 0;
  std::size_t at = 0;
  while (at < pattern.size()) {
    const std::size_t percent = pattern.find(u'%', at);
    result.append(pattern.substr(at, percent - at));
    if (percent == std::u16string_view::npos) {
      break;
    }
    at = percent + 1;
    if (at < pattern.size() && pattern[at] == u'%') {
      result.push_back(u'%');
      ++at;
      continue;
    }
    // "%N$" names its argument; without it the next one in order is taken.
    std::size_t end = at;
    std::size_t number = 0;
    while (end < pattern.size() && IsDigit(pattern[end]) && number < 1000) {
      number = number * 10 + static_cast<std::size_t>(pattern[end] - u'0');
      ++end;
    }
    const bool numbered = end > at && end < pattern.size() && pattern[end] == u'$';
    // "%0$" wraps around to an index that no argument has.
    const std::size_t index = numbered ? number - 1 : next_argument;
    end = numbered ? end + 1 : at;
    if (end < pattern.size() && (pattern[end] == u's' || pattern[end] == u'd') &&
        index < arguments.size()) {
      result.append(arguments.begin()[index].text());
      next_argument += numbered ? 0 : 1;
      at = end + 1;
      continue;
    }
    result.push_back(u'%');
  }
  return result;
}

std::string FormatUtf8(std::u16string_view pattern, std::initializer_list<TextArgument> arguments) {
  // Every argument came through UTF-16 whole, so only the pattern could hold a lone surrogate.
  return ToUtf8(FormatText(pattern, arguments)).value_or(std::string());
}

}  // namespace tockwell
