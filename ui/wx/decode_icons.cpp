// Writes OUTPUT, a C++ source holding the pixels of each PNG image given, decoded by the toolkit's
// own PNG reader, which the program used at run time before: the window hands the same pixels
// to the window manager without decoding seven images at each start.
// Usage: decode_icons OUTPUT IMAGE.png...
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <wx/image.h>
#include <wx/init.h>

namespace {

// One image's pixels, a row of the image to a line, four bytes a pixel: red, green, blue, alpha.
std::string PixelArray(const wxImage& image, int index) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  std::ostringstream out;
  out << "constexpr unsigned char kPixels" << index << "[] = {\n";
  char byte[8];
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int at = y * width + x;
      const int alpha_value = alpha != nullptr ? alpha[at] : 0xff;
      for (const int value :
           {int{rgb[3 * at]}, int{rgb[3 * at + 1]}, int{rgb[3 * at + 2]}, alpha_value}) {
        std::snprintf(byte, sizeof byte, "%d,", value);
        out << byte;
      }
    }
    out << '\n';
  }
  out << "};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_icons OUTPUT IMAGE.png...\n");
    return 2;
  }
  const wxInitializer toolkit;
  wxImage::AddHandler(new wxPNGHandler);
  std::ostringstream arrays;
  std::ostringstream entries;
  for (int at = 2; at < argc; ++at) {
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(argv[at]), wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "decode_icons: %s is not a PNG image it can read\n", argv[at]);
      return 1;
    }
    const int index = at - 2;
    arrays << PixelArray(image, index) << '\n';
    entries << "    EmbeddedImage{" << image.GetWidth() << ", " << image.GetHeight() << ", kPixels"
            << index << "},\n";
  }
  std::ostringstream source;
  source << "// Generated from res/icons by decode_icons; do not edit.\n"
         << "#include \"ui/wx/embedded_icons.h\"\n\nnamespace tockwell {\nnamespace {\n\n"
         << arrays.str();
  if (argc == 2) {
    source << "}  // namespace\n\nstd::span<const EmbeddedImage> EmbeddedIconImages() { return {}; "
              "}\n";
  } else {
    source << "constexpr EmbeddedImage kImages[] = {\n"
           << entries.str() << "};\n\n}  // namespace\n\n"
           << "std::span<const EmbeddedImage> EmbeddedIconImages() { return kImages; }\n";
  }
  source << "\n}  // namespace tockwell\n";
  // Written only when it changed, so that an unchanged icon rebuilds nothing.
  std::ifstream existing(argv[1], std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(existing)),
                        std::istreambuf_iterator<char>());
  if (old == source.str()) {
    return 0;
  }
  std::ofstream output(argv[1], std::ios::binary | std::ios::trunc);
  output << source.str();
  return output.good() ? 0 : 1;
}
