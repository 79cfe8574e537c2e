#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "outputs/alarm_player.h"
#include "outputs/bounded_thread.h"
#include "outputs/decoder_choice.h"
#include "outputs/sound_file.h"

namespace tockwell {

// An open file that may go to the library, and the decoder that will read it.
struct CheckedFile {
  SoundFile sound;
  DecoderChoice decoder;
};

// The file-system calls of a start before the library reads the file (the open, the first bytes,
// the size), on a thread of their own: an open on a network share that does not answer blocks
// for as long as the share hangs and cannot be interrupted, and the player's thread must stay
// free to ring the tone when it gives up on the file.
//
// One check runs at a time, whatever the retries: each would otherwise leave one more thread
// waiting on the share. A check begun while one runs waits for it and runs next, and only the
// latest begun waits so. A result that nobody awaits any more is closed unread.
//
// Used by the player's thread alone.
class SoundFileCheck {
 public:
  explicit SoundFileCheck(SoundFileOpener open_file);
  // Joins the check's thread, unless it is still in the file system: then it ends by itself,
  // after the player if need be, touching nothing but the queue that it holds a share of and
  // the opener in it.
  ~SoundFileCheck();
  SoundFileCheck(const SoundFileCheck&) = delete;
  SoundFileCheck& operator=(const SoundFileCheck&) = delete;

  void Begin(std::string path);
  // The file that the last Begin checked; nothing when the check failed, did not end by
  // `give_up`, or `cancel` was stopped first. The check is over either way.
  std::optional<CheckedFile> Await(std::chrono::steady_clock::time_point give_up,
                                   std::stop_token cancel);
  // Ends the check begun without waiting for it.
  void Drop();

 private:
  struct Queue;

  std::shared_ptr<Queue> queue_;
  BoundedThread thread_;
};

}  // namespace tockwell
