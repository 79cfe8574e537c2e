#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tockwell {

// What the clock needs of a voice: say one text now, without waiting for it.
class HourVoice {
 public:
  virtual ~HourVoice() = default;
  // Throws TockwellError when the text cannot be handed to the speech service.
  virtual void Speak(const std::u16string& text) = 0;
  // Why an earlier Speak failed after it returned, once; asked at every tick. A voice that
  // reports every failure from Speak itself has none.
  virtual std::optional<std::u16string> TakeFailure() { return std::nullopt; }
};

using HourVoiceFactory = std::function<std::unique_ptr<HourVoice>()>;

}  // namespace tockwell
