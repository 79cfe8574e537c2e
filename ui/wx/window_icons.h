#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace tockwell {

// Every size of the application icon, for the window manager to choose from.
wxIconBundle TockwellIcons();

// The icon at the given size, scaled from the nearest larger image when that size is missing.
wxBitmap TockwellIconOfSize(int pixels);

}  // namespace tockwell
