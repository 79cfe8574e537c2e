#include <glib.h>

#include <cstring>

namespace {

bool Names(const char* entry, const char* variable) {
  const std::size_t length = std::strlen(variable);
  return std::strncmp(entry, variable, length) == 0 && entry[length] == '=';
}

// Runs before any library's initialiser. GLib's makes its first allocation, which fixes the
// slice allocator's set-up for good, and the C library's own sets the environment afresh, so
// the choice cannot go through G_SLICE; a G_SLICE of the user's stands.
void ChooseSliceAllocator(int, char**, char** environment) {
  bool slices_chosen = false;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    slices_chosen = slices_chosen || Names(*entry, "G_SLICE");
  }
  if (!slices_chosen) {
    // GLib 2.74's slice allocator keeps slabs and per-thread magazines for each size it was
    // ever asked for, 1.3 MB of the idle clock's heap, which no trim gives back; GLib gave it up
    // for malloc in 2.76, where this call does nothing.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_slice_set_config(G_SLICE_CONFIG_ALWAYS_MALLOC, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const kChooseSliceAllocator)(
    int, char**, char**) = ChooseSliceAllocator;

}  // namespace
