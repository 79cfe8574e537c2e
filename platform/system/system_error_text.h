#pragma once

#include <windows.h>

#include <string>

namespace tockwell {

// The system's words for an error code, without the closing period and line break; the code in
// hexadecimal when the system has none.
std::u16string SystemErrorText(DWORD code);

// Throws TockwellError with the result and "what: the system's words" when it is a failure.
void ThrowIfFailed(HRESULT result, const std::string& what);

}  // namespace tockwell
