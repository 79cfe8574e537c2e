#include "core/text.h"

#include <gtest/gtest.h>

namespace tockwell {
namespace {

TEST(Text, WhiteSpaceIsLocaleFreeAndIncludesNoBreakSpace) {
  for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u00A0', u'\u2000', u'\u200A',
                     u'\u2028', u'\u2029', u'\u3000', u'\u1680', u'\u202F', u'\u205F'}) {
    EXPECT_TRUE(IsWhiteSpace(c)) << static_cast<int>(c);
  }
  for (char16_t c : {u'a', u'\0', u'\u0085', u'\u200B', u'\uFEFF', u'\uFFFF', u'\u00FF'}) {
    EXPECT_FALSE(IsWhiteSpace(c)) << static_cast<int>(c);
  }
}

TEST(Text, TrimTakesBothEndsOnly) {
  const std::pair<std::u16string, std::u16string> rows[] = {
      {u"  a b \t", u"a b"}, {u" \t\u00A0 ", u""},     {u"", u""},
      {u"x", u"x"},          {u"\u3000x\u2029", u"x"},
  };
  for (auto [input, expected] : rows) {
    TrimWhiteSpace(input);
    EXPECT_EQ(input, expected);
  }
}

TEST(Text, Utf8RoundTripAndRefusesUnpairedSurrogates) {
  const std::u16string samples[] = {u"", u"rock_classic.mp3", u"/home/j\u00e9\u010d/\u00e9.mp3",
                                    u"\U0001F514 bell"};
  for (const auto& sample : samples) {
    auto utf8 = ToUtf8(sample);
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(FromUtf8(*utf8), sample);
  }
  EXPECT_EQ(ToUtf8(u"\u00e9"), "\xC3\xA9");
  EXPECT_FALSE(ToUtf8(std::u16string(1, char16_t(0xD800))).has_value());
  EXPECT_FALSE(ToUtf8(std::u16string{u'a', char16_t(0xDC00), u'b'}).has_value());
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            u"a\uFFFDb");
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
}

TEST(Text, DecimalText) {
  EXPECT_EQ(DecimalText(0), u"0");
  EXPECT_EQ(DecimalText(-1), u"-1");
  EXPECT_EQ(DecimalText(23), u"23");
  EXPECT_EQ(DecimalText(-2147483647 - 1), u"-2147483648");
  EXPECT_EQ(DecimalText(-9223372036854775807LL - 1), u"-9223372036854775808");
}

}  // namespace
}  // namespace tockwell
