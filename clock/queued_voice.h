#pragma once

#include <chrono>
#include <memory>

#include "clock/hour_voice.h"

namespace tockwell {

// A voice on a thread of its own, so that a speech service that does not answer (one that
// hangs while it starts, or stopped) never holds the clock up. The connection is made in the
// background at once; each text is queued, a newer one replacing one not yet said. A text
// that fails is tried once more on a new connection (the service may have restarted since the
// last one); a failure that remains comes back through TakeFailure, and the next text connects
// again. A sentence is worded on the thread, in the language of the voice that says it.
class QueuedVoice final : public HourVoice {
 public:
  // Connects a voice that speaks when told; it throws TockwellError when it cannot.
  using Connect = std::function<std::unique_ptr<HourVoice>()>;

  // Destruction waits at most `shutdown_wait` for a thread stuck in the service, and then leaves
  // it there: the voice marks each of its calls into the service (BlockingCall), and a thread
  // left behind stops at the next mark for good. Nothing it holds is destroyed under it, and it
  // never comes back to what the process destroys as it ends (the translator, the library); the
  // process's end stops it.
  QueuedVoice(Connect connect, std::chrono::milliseconds shutdown_wait);
  ~QueuedVoice() override;
  QueuedVoice(const QueuedVoice&) = delete;
  QueuedVoice& operator=(const QueuedVoice&) = delete;

  void Speak(const std::u16string& text) override;
  void Say(const Sentence& sentence) override;
  // The language of the voice it last connected; English before the first connection.
  std::string Language() const override;
  std::optional<std::u16string> TakeFailure() override;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds shutdown_wait_;
};

}  // namespace tockwell
