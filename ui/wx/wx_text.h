#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

namespace tockwell {

// The core keeps UTF-16; wxString on this platform holds UTF-32. An unpaired surrogate, which
// only a hand-edited store can hold, shows as U+FFFD rather than emptying the whole text.
wxString ToWx(std::u16string_view text);
std::u16string FromWx(const wxString& text);

}  // namespace tockwell
