/*
 * Converts UTF-16 to wxString and back one code point at a time, and builds GTK labels on top.
 * MnemonicLabel rewrites its markers in UTF-16, then calls Utf8, which calls ToWx, so outgoing
 * text shares one surrogate rule. The functions keep no state.
 */
#include "ui/wx/wx_text.h"

namespace tockwell {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

wxString ToWx(std::u16string_view text) {
  wxString result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    char32_t code = unit;
    // The length test comes before the read of i + 1, so a high surrogate ending the text falls
    // through to the replacement.
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      code = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      code = kReplacement;
    }
    result.append(1, wxUniChar(static_cast<wxUint32>(code)));
  }
  return result;
}

std::u16string FromWx(const wxString& text) {
  std::u16string result;
  result.reserve(text.length());
  for (const wxUniChar c : text) {
    const wxUint32 code = c.GetValue();
    if (code >= 0x10000 && code <= 0x10FFFF) {
      const wxUint32 offset = code - 0x10000;
      // The reverse split: 0x1F600 leaves offset 0xF600, giving D83D, then DE00.
      result.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else if (code > 0x10FFFF) {
      result.push_back(static_cast<char16_t>(kReplacement));
    } else {
      result.push_back(static_cast<char16_t>(code));
    }
  }
  return result;
}

std::string Utf8(std::u16string_view text) {
  return ToWx(text).utf8_string();
}

std::string MnemonicLabel(std::u16string_view label) {
  std::u16string gtk;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == u'&') {
      // "&&" is an ampersand itself.
      const bool doubled = i + 1 < label.size() && label[i + 1] == u'&';
      gtk += doubled ? u'&' : u'_';
      // Skips the second "&" so it cannot start a marker: "&&&File" becomes "&_File".
      i += doubled ? 1 : 0;
    } else if (label[i] == u'_') {
      // GTK takes a single underscore as the access key marker, so a literal one is doubled.
      gtk += u"__";
    } else {
      gtk += label[i];
    }
  }
  return Utf8(gtk);
}

}  // namespace tockwell
