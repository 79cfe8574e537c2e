#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

namespace tockwell {

// The core keeps UTF-16; wxString on this platform holds UTF-32. An unpaired surrogate, which
// only a hand-edited store can hold, shows as U+FFFD rather than emptying the whole text.
wxString ToWx(std::u16string_view text);
std::u16string FromWx(const wxString& text);
// UTF-8 for GLib and the bus, through ToWx: the same replacement for an unpaired surrogate.
std::string Utf8(std::u16string_view text);
// A label with its access key after "&", as GTK writes it: after "_", in UTF-8.
std::string MnemonicLabel(std::u16string_view label);

}  // namespace tockwell
