#pragma once

#include <span>

namespace tockwell {

// One size of the application icon, decoded: width × height pixels, row after row, four bytes a
// pixel (red, green, blue, alpha, not premultiplied), as a GDK pixbuf holds them.
struct EmbeddedImage {
  int width;
  int height;
  const unsigned char* rgba;
};

// Every size of the application icon, smallest first, compiled into the program so that a build
// that was never installed shows its icon too. Decoded at build time from res/icons.
std::span<const EmbeddedImage> EmbeddedIconImages();

}  // namespace tockwell
