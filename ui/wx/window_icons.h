#pragma once

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

namespace tockwell {

// Every size of the application icon, for the window manager to choose from.
wxIconBundle TockwellIcons();

// The icon at the given size, scaled from the nearest larger image when that size is missing.
wxBitmap TockwellIconOfSize(int pixels);

// The icon at the given size in logical pixels, with an image of twice the size for a screen
// that doubles them (GDK_SCALE=2), where the single size would be blown up and blurred.
wxBitmapBundle TockwellIconBundleOfSize(int pixels);

}  // namespace tockwell
