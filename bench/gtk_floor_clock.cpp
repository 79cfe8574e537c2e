// The floor of the idle cost: the least a GTK 3 clock does. One window with one 40-point Arial
// label, set once a second from GLib's whole-second timeout; nothing else.
#include <gtk/gtk.h>

#include <ctime>

namespace {

gboolean ShowTime(gpointer label) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  gtk_label_set_text(GTK_LABEL(label), text);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor clock");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* label = gtk_label_new("");
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_family_new("Arial"));
  pango_attr_list_insert(attributes, pango_attr_size_new(40 * PANGO_SCALE));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  gtk_container_add(GTK_CONTAINER(window), label);
  gtk_window_set_default_size(GTK_WINDOW(window), 350, 90);
  ShowTime(label);
  g_timeout_add_seconds(1, ShowTime, label);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
