#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tockwell {

// One value for a placeholder: a text, or an integer shown in decimal.
class TextArgument {
 public:
  TextArgument(std::u16string_view text) : text_(text) {}
  TextArgument(const char16_t* text) : text_(text) {}
  TextArgument(const std::u16string& text) : text_(text) {}
  // UTF-8, as the system's own messages and file names come.
  TextArgument(const std::string& utf8);
  TextArgument(int value);
  TextArgument(long value);
  TextArgument(long long value);

  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

// A message with its placeholders filled, printf's way: "%s" a text and "%d" an integer, taken
// in order, or "%1$s", "%2$d" by number, so that a translation may put them in another order;
// "%%" is a percent sign. What is not a placeholder of these kinds, and a number with no
// argument, stays as it stands: a bad translation shows wrongly, but nothing worse.
std::u16string FormatText(std::u16string_view pattern,
                          std::initializer_list<TextArgument> arguments);
// The same in UTF-8, for the reasons that travel as the project's error type's message.
std::string FormatUtf8(std::u16string_view pattern, std::initializer_list<TextArgument> arguments);

}  // namespace tockwell
