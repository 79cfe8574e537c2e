#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/language_choice.h"

namespace tockwell {

// One sentence, worded in the language given as the catalogs name it ("de", "cs"; "en" for
// English). The voice asks for it in the language it speaks, so that the words and the voice
// always agree.
using Sentence = std::function<std::u16string(const std::string& language)>;

// What the clock needs of a voice: say one text now, without waiting for it. A voice is opened
// for the user's languages (the process's, most wanted first) and speaks the first of them that
// the system has a voice for, or English.
class HourVoice {
 public:
  virtual ~HourVoice() = default;
  // Throws TockwellError when the text cannot be handed to the speech service.
  virtual void Speak(const std::u16string& text) = 0;
  // The language it speaks.
  virtual std::string Language() const { return std::string(kEnglish); }
  // Says the sentence in the language it speaks. A voice that learns its language only once it
  // has connected in the background words the sentence then.
  virtual void Say(const Sentence& sentence) { Speak(sentence(Language())); }
  // Why an earlier Speak failed after it returned, once; asked at every tick. A voice that
  // reports every failure from Speak itself has none.
  virtual std::optional<std::u16string> TakeFailure() { return std::nullopt; }
};

using HourVoiceFactory = std::function<std::unique_ptr<HourVoice>()>;

}  // namespace tockwell
