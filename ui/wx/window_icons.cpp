#include "window_icons.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "embedded_icons.h"

namespace tockwell {
namespace {

wxImage Decode(const EmbeddedImage& image) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
    wxImage::AddHandler(new wxPNGHandler);
  }
  wxMemoryInputStream stream(image.bytes, image.size);
  return wxImage(stream, wxBITMAP_TYPE_PNG);
}

}  // namespace

wxIconBundle TockwellIcons() {
  wxIconBundle icons;
  for (const EmbeddedImage& image : EmbeddedIconImages()) {
    const wxImage decoded = Decode(image);
    if (decoded.IsOk()) {
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap(decoded));
      icons.AddIcon(icon);
    }
  }
  return icons;
}

wxBitmap TockwellIconOfSize(int pixels) {
  wxImage best;
  for (const EmbeddedImage& image : EmbeddedIconImages()) {
    wxImage decoded = Decode(image);
    if (!decoded.IsOk() || decoded.GetWidth() < pixels) {
      continue;
    }
    if (!best.IsOk() || decoded.GetWidth() < best.GetWidth()) {
      best = decoded;
    }
  }
  if (!best.IsOk()) {
    return wxBitmap(pixels, pixels);
  }
  if (best.GetWidth() != pixels) {
    best.Rescale(pixels, pixels, wxIMAGE_QUALITY_HIGH);
  }
  return wxBitmap(best);
}

wxBitmapBundle TockwellIconBundleOfSize(int pixels) {
  return wxBitmapBundle::FromBitmaps(TockwellIconOfSize(pixels), TockwellIconOfSize(2 * pixels));
}

}  // namespace tockwell
