#pragma once

#include <cstddef>
#include <span>

namespace tockwell {

struct EmbeddedImage {
  const unsigned char* bytes;
  std::size_t size;
};

// The PNG images of the application icon, compiled into the program so that a build that was
// never installed shows its icon too. Generated at build time from res/icons.
std::span<const EmbeddedImage> EmbeddedIconImages();

}  // namespace tockwell
