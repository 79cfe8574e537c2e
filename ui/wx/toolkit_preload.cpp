#include "ui/wx/toolkit_preload.h"

#include <gtk/gtk.h>
#include <pango/pangofc-fontmap.h>

namespace tockwell {

void StartReadingFonts() {
  // The toolkit's widgets measure and draw their text with this same default map.
  pango_cairo_font_map_get_default();
}

void FinishReadingFonts() {
  PangoFontMap* fonts = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(fonts)) {
    // Returns once fontconfig's set-up on Pango's thread is over.
    pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(fonts));
  }
}

void LoadDesktopTheme() {
  gtk_settings_get_default();
}

}  // namespace tockwell
