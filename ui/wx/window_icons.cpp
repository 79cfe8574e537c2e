/*
 * Turns the compiled-in RGBA images into wxWidgets icons and bitmaps. The icon bundle takes each
 * image as it is, while a request for one size picks the narrowest image that is wide enough and
 * scales it down if its width differs. The two-resolution bundle makes that request twice.
 */
#include "ui/wx/window_icons.h"

#include <gtk/gtk.h>

#include <cstring>

#include <wx/image.h>

#include "ui/wx/embedded_icons.h"

namespace tockwell {
namespace {

constexpr int kBytesPerPixel = 4;

// The pixbuf reads the compiled-in pixels where they are: nothing is decoded or copied.
wxBitmap BitmapOf(const EmbeddedImage& image) {
  // Rows are packed without padding, and the null release function leaves the pixels unfreed, so
  // they must outlive the pixbuf.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(image.rgba, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                               image.width * kBytesPerPixel, nullptr, nullptr);
  return wxBitmap(pixbuf);  // which owns the pixbuf from here on
}

wxImage ImageOf(const EmbeddedImage& image) {
  const int pixels = image.width * image.height;
  wxImage copy(image.width, image.height, false);
  copy.SetAlpha();
  unsigned char* rgb = copy.GetData();
  unsigned char* alpha = copy.GetAlpha();
  for (int at = 0; at < pixels; ++at) {
    // wxImage keeps alpha apart from colour: for pixel 2, bytes 8 to 10 go to rgb 6 to 8 and byte
    // 11 to alpha 2.
    std::memcpy(rgb + 3 * at, image.rgba + kBytesPerPixel * at, 3);
    alpha[at] = image.rgba[kBytesPerPixel * at + 3];
  }
  return copy;
}

}  // namespace

wxIconBundle TockwellIcons() {
  wxIconBundle icons;
  for (const EmbeddedImage& image : EmbeddedIconImages()) {
    wxIcon icon;
    icon.CopyFromBitmap(BitmapOf(image));
    icons.AddIcon(icon);
  }
  return icons;
}

wxBitmap TockwellIconOfSize(int pixels) {
  const EmbeddedImage* best = nullptr;
  for (const EmbeddedImage& image : EmbeddedIconImages()) {
    // Asked for 24 among widths 16, 48 and 32, this takes 48, then replaces it with 32.
    if (image.width >= pixels && (best == nullptr || image.width < best->width)) {
      best = &image;
    }
  }
  if (best == nullptr) {
    return wxBitmap(pixels, pixels);
  }
  if (best->width == pixels) {
    return BitmapOf(*best);
  }
  wxImage scaled = ImageOf(*best);
  scaled.Rescale(pixels, pixels, wxIMAGE_QUALITY_HIGH);
  return wxBitmap(scaled);
}

wxBitmapBundle TockwellIconBundleOfSize(int pixels) {
  return wxBitmapBundle::FromBitmaps(TockwellIconOfSize(pixels), TockwellIconOfSize(2 * pixels));
}

}  // namespace tockwell
