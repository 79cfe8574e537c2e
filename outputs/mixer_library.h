#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

namespace tockwell {

// The entry points of SDL and SDL_mixer that the player calls. Where the library is loaded at
// the first alarm, these are looked up then; where it is linked, they are its functions.
struct MixerLibrary {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_WasInit) WasInit;
  decltype(&SDL_Quit) Quit;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
  decltype(&SDL_RWFromFP) RWFromFP;
  decltype(&SDL_RWclose) RWclose;
  decltype(&Mix_OpenAudio) OpenAudio;
  decltype(&Mix_CloseAudio) CloseAudio;
  decltype(&Mix_AllocateChannels) AllocateChannels;
  decltype(&Mix_LoadMUSType_RW) LoadMUSType_RW;
  decltype(&Mix_FreeMusic) FreeMusic;
  decltype(&Mix_PlayMusic) PlayMusic;
  decltype(&Mix_PlayingMusic) PlayingMusic;
  decltype(&Mix_SetPostMix) SetPostMix;
  decltype(&Mix_QuerySpec) QuerySpec;
  decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW;
  decltype(&Mix_FreeChunk) FreeChunk;
  decltype(&Mix_PlayChannel) PlayChannel;
};

// The library, loaded on the first call and kept for the rest of the process; null when it
// cannot be had. Safe to call from any thread.
const MixerLibrary* LoadMixerLibrary();

}  // namespace tockwell
