#include "toolkit_preload.h"

#include <gtk/gtk.h>

namespace tockwell {

void LoadDesktopTheme() {
  gtk_settings_get_default();
}

void StartReadingFonts() {
  // The toolkit's widgets measure and draw their text with this same default map.
  pango_cairo_font_map_get_default();
}

}  // namespace tockwell
