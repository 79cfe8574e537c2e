#include "core/text_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"

namespace tockwell {
namespace {

TEST(TextFormat, PlaceholdersTakeTheirArgumentsInOrderOrByNumber) {
  struct Row {
    std::u16string pattern;
    std::vector<std::u16string> arguments;
    std::u16string expected;
  };
  const Row rows[] = {
      {u"%s hours.", {u"8"}, u"8 hours."},
      {u"%s: %s.", {u"a", u"b"}, u"a: b."},
      {u"%2$s, %1$s", {u"a", u"b"}, u"b, a"},
      {u"%1$s %1$s", {u"a"}, u"a a"},
      {u"100%%", {}, u"100%"},
      {u"%%s", {u"a"}, u"%s"},
      // A translation that asks for more than there is shows the placeholder, nothing worse.
      {u"%s and %s", {u"a"}, u"a and %s"},
      {u"%3$s", {u"a"}, u"%3$s"},
      {u"%0$s", {u"a"}, u"%0$s"},
      {u"%99999999999$s", {u"a"}, u"%99999999999$s"},
      {u"%x %s", {u"a"}, u"%x a"},
      {u"50% off", {}, u"50% off"},
      {u"ends with %", {}, u"ends with %"},
      {u"%1$", {u"a"}, u"%1$"},
      {u"", {u"a"}, u""},
  };
  for (const Row& row : rows) {
    std::u16string result;
    switch (row.arguments.size()) {
      case 0:
        result = FormatText(row.pattern, {});
        break;
      case 1:
        result = FormatText(row.pattern, {row.arguments[0]});
        break;
      default:
        result = FormatText(row.pattern, {row.arguments[0], row.arguments[1]});
        break;
    }
    EXPECT_EQ(result, row.expected) << *ToUtf8(row.pattern);
  }
}

TEST(TextFormat, IntegersAreDecimalAndUtf8ArgumentsAreConverted) {
  EXPECT_EQ(FormatText(u"%d hours.", {0}), u"0 hours.");
  EXPECT_EQ(FormatText(u"%d", {-2147483647 - 1}), u"-2147483648");
  EXPECT_EQ(FormatText(u"%d/%d", {21L, 9223372036854775807LL}), u"21/9223372036854775807");
  EXPECT_EQ(FormatText(u"%s", {std::string("j\xC3\xA9\xC4\x8D")}), u"j\u00e9\u010d");
  EXPECT_EQ(FormatUtf8(u"%s: %s", {std::string("\xC3\xA9"), u"\u010d"}), "\xC3\xA9: \xC4\x8D");
}

}  // namespace
}  // namespace tockwell
