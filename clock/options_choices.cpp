#include "clock/options_choices.h"

#include <algorithm>

#include "core/alarm_options.h"
#include "core/text_format.h"
#include "core/translation.h"

namespace tockwell {
namespace {

constexpr std::uint32_t kSecondsInAMinute = 60;

std::u16string Minutes(std::uint32_t minutes) {
  // TRANSLATORS: a length of time in the alarm options, such as "5 minutes".
  return FormatText(TrN(u"%d minute", u"%d minutes", minutes), {static_cast<long long>(minutes)});
}

}  // namespace

std::vector<OptionChoice> FadeChoices() {
  std::vector<OptionChoice> choices;
  for (const std::uint32_t seconds : kFadeSecondsChoices) {
    std::u16string label;
    if (seconds == 0) {
      // TRANSLATORS: "Grow gently" switched off: the alarm starts at its full volume.
      label = Tr(u"Off");
    } else if (seconds % kSecondsInAMinute == 0) {
      label = Minutes(seconds / kSecondsInAMinute);
    } else {
      // TRANSLATORS: a length of time in the alarm options, such as "15 seconds".
      const std::u16string pattern = TrN(u"%d second", u"%d seconds", seconds);
      label = FormatText(pattern, {static_cast<long long>(seconds)});
    }
    choices.push_back({seconds, std::move(label)});
  }
  return choices;
}

std::vector<OptionChoice> RingForChoices() {
  std::vector<OptionChoice> choices;
  for (const std::uint32_t minutes : kRingMinutesChoices) {
    // TRANSLATORS: "Ring for": the alarm rings until the user stops it.
    choices.push_back({minutes, minutes == 0 ? Tr(u"Until stopped") : Minutes(minutes)});
  }
  return choices;
}

std::size_t ChoiceIndexOf(const std::vector<OptionChoice>& choices, std::uint32_t value) {
  const auto found =
      std::find_if(choices.begin(), choices.end(),
                   [value](const OptionChoice& choice) { return choice.value == value; });
  return found == choices.end() ? 0 : static_cast<std::size_t>(found - choices.begin());
}

std::u16string SnoozeUnit(std::uint32_t minutes) {
  // TRANSLATORS: the unit after the snooze length's number in the alarm options ("10 minutes");
  // the number stands in a field before it.
  return TrN(u"minute", u"minutes", minutes);
}

std::u16string VolumeText(std::uint32_t percent) {
  // TRANSLATORS: the alarm's volume in percent, beside its slider; %% is the percent sign.
  // Space it as your language writes percentages.
  return FormatText(Tr(u"%d%%"), {static_cast<long long>(percent)});
}

}  // namespace tockwell
