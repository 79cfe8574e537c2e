#include <dlfcn.h>

#include "outputs/mixer_library.h"

namespace tockwell {
namespace {

// Debian's SDL2_mixer pulls in some thirty decoder libraries and SDL starts a sound-server
// thread: loaded only when the first alarm rings, a clock that never rings never pays for them.
constexpr const char* kLibraryName = "libSDL2_mixer-2.0.so.0";

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const MixerLibrary* Load() {
  // Never unloaded: SDL's threads and handlers may outlive any one player.
  void* library = dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    return nullptr;
  }
  static MixerLibrary loaded;
  MixerLibrary& functions = loaded;
  // SDL's own symbols are found through the mixer, which depends on it.
  const bool complete = Find(library, "SDL_SetHint", functions.SetHint) &&
                        Find(library, "SDL_InitSubSystem", functions.InitSubSystem) &&
                        Find(library, "SDL_QuitSubSystem", functions.QuitSubSystem) &&
                        Find(library, "SDL_WasInit", functions.WasInit) &&
                        Find(library, "SDL_Quit", functions.Quit) &&
                        Find(library, "SDL_GetAudioDeviceStatus", functions.GetAudioDeviceStatus) &&
                        Find(library, "SDL_RWFromFP", functions.RWFromFP) &&
                        Find(library, "SDL_RWclose", functions.RWclose) &&
                        Find(library, "Mix_OpenAudio", functions.OpenAudio) &&
                        Find(library, "Mix_CloseAudio", functions.CloseAudio) &&
                        Find(library, "Mix_AllocateChannels", functions.AllocateChannels) &&
                        Find(library, "Mix_LoadMUSType_RW", functions.LoadMUSType_RW) &&
                        Find(library, "Mix_FreeMusic", functions.FreeMusic) &&
                        Find(library, "Mix_PlayMusic", functions.PlayMusic) &&
                        Find(library, "Mix_PlayingMusic", functions.PlayingMusic) &&
                        Find(library, "Mix_SetPostMix", functions.SetPostMix) &&
                        Find(library, "Mix_QuerySpec", functions.QuerySpec) &&
                        Find(library, "Mix_QuickLoad_RAW", functions.QuickLoad_RAW) &&
                        Find(library, "Mix_FreeChunk", functions.FreeChunk) &&
                        Find(library, "Mix_PlayChannel", functions.PlayChannel);
  return complete ? &loaded : nullptr;
}

}  // namespace

const MixerLibrary* LoadMixerLibrary() {
  static const MixerLibrary* const library = Load();
  return library;
}

}  // namespace tockwell
