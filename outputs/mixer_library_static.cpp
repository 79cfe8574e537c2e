#include "outputs/mixer_library.h"

namespace tockwell {

const MixerLibrary* LoadMixerLibrary() {
  static const MixerLibrary library{
      .SetHint = &SDL_SetHint,
      .InitSubSystem = &SDL_InitSubSystem,
      .QuitSubSystem = &SDL_QuitSubSystem,
      .WasInit = &SDL_WasInit,
      .Quit = &SDL_Quit,
      .GetAudioDeviceStatus = &SDL_GetAudioDeviceStatus,
      .RWFromFP = &SDL_RWFromFP,
      .RWclose = &SDL_RWclose,
      .OpenAudio = &Mix_OpenAudio,
      .CloseAudio = &Mix_CloseAudio,
      .AllocateChannels = &Mix_AllocateChannels,
      .LoadMUSType_RW = &Mix_LoadMUSType_RW,
      .FreeMusic = &Mix_FreeMusic,
      .PlayMusic = &Mix_PlayMusic,
      .PlayingMusic = &Mix_PlayingMusic,
      .SetPostMix = &Mix_SetPostMix,
      .QuerySpec = &Mix_QuerySpec,
      .QuickLoad_RAW = &Mix_QuickLoad_RAW,
      .FreeChunk = &Mix_FreeChunk,
      .PlayChannel = &Mix_PlayChannel,
  };
  return &library;
}

}  // namespace tockwell
