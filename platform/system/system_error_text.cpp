/*
 * Turns Windows error codes into readable words, and failed HRESULTs into exceptions that carry
 * both the code and those words.
 */
#include "platform/system/system_error_text.h"

#include <cstdio>

#include "core/text.h"
#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"

namespace tockwell {

std::u16string SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  // No arguments are passed, so inserts such as %1 have to stay in the text as they are.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string words;
  if (length != 0 && text != nullptr) {
    words.assign(reinterpret_cast<const char16_t*>(text), length);
  }
  ::LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied"; a message made only of these characters
  // ends up empty and gets the number below instead.
  while (!words.empty() && (words.back() == u'\n' || words.back() == u'\r' ||
                            words.back() == u' ' || words.back() == u'.')) {
    words.pop_back();
  }
  if (words.empty()) {
    char hex[32];
    // Padded to eight digits: code 5 gives 0x00000005.
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    // TRANSLATORS: %s is the system's error number, such as 0x80070005.
    words = FormatText(Tr(u"error %s"), {std::string(hex)});
  }
  return words;
}

void ThrowIfFailed(HRESULT result, const std::string& what) {
  if (FAILED(result)) {
    throw TockwellError(
        static_cast<std::uint32_t>(result),
        what + ": " + ToUtf8(SystemErrorText(static_cast<DWORD>(result))).value_or("?"));
  }
}

}  // namespace tockwell
