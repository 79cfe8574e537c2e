/*
 * Owning handles that give back what the library handed out when they are destroyed. Each keeps a
 * plain pointer to the MixerLibrary it calls through, so that table must outlive the handle.
 */
#pragma once

#include <memory>
#include <utility>

#include "outputs/mixer_library.h"

namespace tockwell {

// One successful set-up call of the library, undone once when it goes.
class MixerSetUp {
 public:
  using Teardown = void (*)(const MixerLibrary&);
  MixerSetUp() = default;
  MixerSetUp(const MixerLibrary* library, Teardown teardown)
      : library_(library), teardown_(teardown) {}
  // The source keeps a null library, which marks it empty, so the teardown runs once however often
  // the handle is moved.
  MixerSetUp(MixerSetUp&& other) noexcept
      : library_(std::exchange(other.library_, nullptr)), teardown_(other.teardown_) {}
  MixerSetUp& operator=(MixerSetUp&& other) noexcept {
    // Without this test, moving a handle onto itself would tear down the set-up it still holds.
    if (this != &other) {
      Reset();
      library_ = std::exchange(other.library_, nullptr);
      teardown_ = other.teardown_;
    }
    return *this;
  }
  MixerSetUp(const MixerSetUp&) = delete;
  MixerSetUp& operator=(const MixerSetUp&) = delete;
  ~MixerSetUp() { Reset(); }

  void Reset() noexcept {
    // Emptied before the call, so a later Reset or the destructor does nothing. A non-null library
    // needs a non-null teardown.
    if (const MixerLibrary* library = std::exchange(library_, nullptr)) {
      teardown_(*library);
    }
  }
  explicit operator bool() const { return library_ != nullptr; }

 private:
  const MixerLibrary* library_ = nullptr;
  Teardown teardown_ = nullptr;
};

struct MusicDeleter {
  // May stay null while no music is held, since unique_ptr does not call its deleter for a null
  // pointer.
  const MixerLibrary* library = nullptr;
  void operator()(Mix_Music* music) const noexcept { library->FreeMusic(music); }
};
using MixerMusic = std::unique_ptr<Mix_Music, MusicDeleter>;

struct ChunkDeleter {
  const MixerLibrary* library = nullptr;
  void operator()(Mix_Chunk* chunk) const noexcept { library->FreeChunk(chunk); }
};
using MixerChunk = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

struct RWopsDeleter {
  const MixerLibrary* library = nullptr;
  void operator()(SDL_RWops* stream) const noexcept { library->RWclose(stream); }
};
using MixerStream = std::unique_ptr<SDL_RWops, RWopsDeleter>;

}  // namespace tockwell
