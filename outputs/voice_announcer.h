#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tockwell {

// Speaks short texts with a voice of the desktop's, without waiting for the speech.
class VoiceAnnouncer {
 public:
  // Connects to the speech service with a voice of the first of the languages (the catalogs'
  // names, most wanted first) that the service has one for, or else an English one; throws
  // TockwellError when no voice can be had.
  explicit VoiceAnnouncer(const std::vector<std::string>& languages = {});
  ~VoiceAnnouncer();  // does not wait for speech under way
  VoiceAnnouncer(const VoiceAnnouncer&) = delete;
  VoiceAnnouncer& operator=(const VoiceAnnouncer&) = delete;

  // Cuts off whatever is being said and starts saying the text as plain text.
  // Throws TockwellError: kResultInvalidArgument for an empty text, the service's code otherwise.
  void Speak(const std::u16string& text);

  // The language the voice speaks, as the languages asked for name it; "en" for English.
  const std::string& language() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tockwell
