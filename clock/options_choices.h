#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tockwell {

// What the alarm options dialog offers, the same on both platforms: each choice's value and its
// text in the user's language.
struct OptionChoice {
  std::uint32_t value;
  std::u16string label;
};

// Off, then 15 s to 5 minutes: the seconds of the sound's growth.
std::vector<OptionChoice> FadeChoices();
// Until stopped, then 1 to 60 minutes: how long the alarm rings before it stops by itself.
std::vector<OptionChoice> RingForChoices();
// Where the value stands among the choices; the first (the default) for one that is none of them.
std::size_t ChoiceIndexOf(const std::vector<OptionChoice>& choices, std::uint32_t value);

// The word after the snooze length's number, in the plural form that the number takes.
std::u16string SnoozeUnit(std::uint32_t minutes);
// The alarm volume as the slider's value is shown beside it: "80%".
std::u16string VolumeText(std::uint32_t percent);

}  // namespace tockwell
