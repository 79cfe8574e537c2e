// What the start takes from elsewhere than the toolkit's own way must be what that way gives.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <locale.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/uilocale.h>

#include "ui/wx/window_icons.h"

namespace tockwell::testing {
namespace {

// The image as the toolkit decodes res/icons/tockwell-SIZE.png at run time.
wxImage SourceImage(int size) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
    wxImage::AddHandler(new wxPNGHandler);
  }
  const std::string file =
      std::string(TOCKWELL_ICON_DIR) + "/tockwell-" + std::to_string(size) + ".png";
  return wxImage(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
}

// Every pixel of the pixbuf, red, green, blue and alpha, against the image's.
void ExpectSamePixels(GdkPixbuf* pixbuf, const wxImage& image, int size) {
  ASSERT_NE(pixbuf, nullptr);
  ASSERT_TRUE(image.IsOk() && image.HasAlpha()) << size;
  ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), image.GetWidth());
  ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), image.GetHeight());
  ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  int differing = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      const guchar* pixel = pixels + y * stride + 4 * x;
      if (pixel[0] != image.GetRed(x, y) || pixel[1] != image.GetGreen(x, y) ||
          pixel[2] != image.GetBlue(x, y) || pixel[3] != image.GetAlpha(x, y)) {
        ++differing;
      }
    }
  }
  EXPECT_EQ(differing, 0) << "pixels of the " << size << "-pixel icon differ from its image";
}

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

TEST(StartUpTest, WindowIconsAreTheImagesPixelForPixelSmallestFirst) {
  const wxIconBundle icons = TockwellIcons();
  ASSERT_EQ(icons.GetIconCount(), std::size(kSizes));
  for (std::size_t at = 0; at < std::size(kSizes); ++at) {
    const int size = kSizes[at];
    SCOPED_TRACE(size);
    // The window manager gets the sizes in this order, as it did when they were decoded here.
    const wxIcon icon = icons.GetIconByIndex(at);
    EXPECT_EQ(icon.GetWidth(), size);
    ExpectSamePixels(icon.GetPixbuf(), SourceImage(size), size);
  }
}

TEST(StartUpTest, AboutBoxIconsOfAnImagesSizeAreThatImage) {
  // 32 logical pixels, and 64 on a screen that doubles them.
  for (const int size : {32, 64}) {
    SCOPED_TRACE(size);
    const wxBitmap icon = TockwellIconOfSize(size);
    ExpectSamePixels(icon.GetPixbuf(), SourceImage(size), size);
  }
  const wxBitmap between = TockwellIconOfSize(40);
  EXPECT_EQ(between.GetWidth(), 40);
  EXPECT_EQ(between.GetHeight(), 40);
}

// GTK would take the user's locale at its start; the program takes it in its place, but for
// numbers, which it reads and writes as C does in any locale (ui.start_up.de_DE runs this in a
// locale whose decimal point is a comma).
TEST(StartUpTest, TheLocaleIsTheUsersButForNumbers) {
  for (const int category : {LC_CTYPE, LC_MESSAGES, LC_TIME, LC_COLLATE}) {
    SCOPED_TRACE(category);
    const std::string taken = setlocale(category, nullptr);
    const char* users = setlocale(category, "");
    EXPECT_EQ(taken, users != nullptr ? users : "C");
    setlocale(category, taken.c_str());
  }
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
  char number[16];
  std::snprintf(number, sizeof number, "%.1f", 2.5);
  EXPECT_STREQ(number, "2.5");
}

TEST(StartUpTest, LayoutDirectionIsTheToolkitsOwnForTheLocale) {
  EXPECT_EQ(wxTheApp->GetLayoutDirection(), wxUILocale::GetCurrent().GetLayoutDirection());
}

}  // namespace
}  // namespace tockwell::testing
