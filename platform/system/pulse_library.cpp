#include "platform/system/pulse_library.h"

#include <dlfcn.h>

namespace tockwell {
namespace {

// libpulse brings a dozen libraries of its own (libsndfile and its codecs among them): loaded
// only when a ring is first raised, a clock that never rings never pays for them.
constexpr const char* kLibraryName = "libpulse.so.0";

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const PulseLibrary* Load() {
  // Never unloaded: a thread left to end by itself may still be inside it.
  void* library = dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    return nullptr;
  }
  static PulseLibrary loaded;
  PulseLibrary& f = loaded;
  const bool complete =
      Find(library, "pa_mainloop_new", f.mainloop_new) &&
      Find(library, "pa_mainloop_free", f.mainloop_free) &&
      Find(library, "pa_mainloop_get_api", f.mainloop_get_api) &&
      Find(library, "pa_mainloop_prepare", f.mainloop_prepare) &&
      Find(library, "pa_mainloop_poll", f.mainloop_poll) &&
      Find(library, "pa_mainloop_dispatch", f.mainloop_dispatch) &&
      Find(library, "pa_mainloop_iterate", f.mainloop_iterate) &&
      Find(library, "pa_context_new", f.context_new) &&
      Find(library, "pa_context_unref", f.context_unref) &&
      Find(library, "pa_context_connect", f.context_connect) &&
      Find(library, "pa_context_disconnect", f.context_disconnect) &&
      Find(library, "pa_context_get_state", f.context_get_state) &&
      Find(library, "pa_context_errno", f.context_errno) &&
      Find(library, "pa_context_get_server_info", f.context_get_server_info) &&
      Find(library, "pa_context_get_sink_info_by_name", f.context_get_sink_info_by_name) &&
      Find(library, "pa_context_set_sink_mute_by_name", f.context_set_sink_mute_by_name) &&
      Find(library, "pa_context_set_sink_volume_by_name", f.context_set_sink_volume_by_name) &&
      Find(library, "pa_operation_get_state", f.operation_get_state) &&
      Find(library, "pa_operation_cancel", f.operation_cancel) &&
      Find(library, "pa_operation_unref", f.operation_unref) &&
      Find(library, "pa_strerror", f.strerror);
  return complete ? &loaded : nullptr;
}

}  // namespace

const PulseLibrary* LoadPulseLibrary() {
  static const PulseLibrary* const library = Load();
  return library;
}

}  // namespace tockwell
