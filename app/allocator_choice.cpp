#include <glib.h>
#include <malloc.h>

#include <cstring>

namespace {

bool Names(const char* entry, const char* variable) {
  const std::size_t length = std::strlen(variable);
  return std::strncmp(entry, variable, length) == 0 && entry[length] == '=';
}

// Runs before any library's initialiser. GLib's makes its first allocation, which fixes the
// slice allocator's set-up for good, and the C library's own sets the environment afresh, so
// the choice cannot go through G_SLICE; a G_SLICE of the user's stands.
void ChooseAllocators(int, char**, char** environment) {
  bool slices_chosen = false;
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    slices_chosen = slices_chosen || Names(*entry, "G_SLICE");
  }
  if (!slices_chosen) {
    // GLib 2.74's slice allocator keeps slabs and per-thread magazines for each size it was
    // ever asked for, 0.7 MB of the idle clock's heap; GLib gave it up for malloc in 2.76,
    // where this call does nothing.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_slice_set_config(G_SLICE_CONFIG_ALWAYS_MALLOC, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  // Pango's and GLib's threads of the start each left an arena of their own behind, mostly
  // unused; the clock has no two threads that allocate at once often enough to want several.
  mallopt(M_ARENA_MAX, 1);
}

[[gnu::used,
  gnu::section(".preinit_array")]] void (*const kChooseAllocators)(int, char**,
                                                                   char**) = ChooseAllocators;

}  // namespace
