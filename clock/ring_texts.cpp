#include "clock/ring_texts.h"

#include "core/clock_tick.h"
#include "core/text_format.h"
#include "core/translation.h"

namespace tockwell {
namespace {

// 0 = Sunday, as LocalTimeFields counts.
std::u16string WeekdayAbbreviation(std::int32_t weekday) {
  if (weekday < 0 || weekday > 6) {
    return {};
  }
  // TRANSLATORS: a weekday's abbreviation before a ring's time, as in "Mon 06:30".
  const std::u16string names[] = {Tr(u"Sun"), Tr(u"Mon"), Tr(u"Tue"), Tr(u"Wed"),
                                  Tr(u"Thu"), Tr(u"Fri"), Tr(u"Sat")};
  return names[weekday];
}

}  // namespace

std::u16string ShortRingTime(const LocalTimeFields& at) {
  const std::u16string text = FormatTimeText(at);
  return at.second != 0 ? text : text.substr(0, text.rfind(u':'));
}

std::u16string RingDayAndTime(const LocalTimeFields& at) {
  const std::u16string day = WeekdayAbbreviation(at.weekday);
  return day.empty() ? ShortRingTime(at) : day + u" " + ShortRingTime(at);
}

std::u16string NextRingDescription(const NextRingState& state) {
  if (state.at && state.snoozed) {
    return FormatText(Tr(u"Snoozed until %s"), {ShortRingTime(*state.at)});
  }
  if (state.at) {
    // TRANSLATORS: %s is the ring's weekday and time, as "Mon 06:30".
    return FormatText(Tr(u"Next alarm: %s"), {RingDayAndTime(*state.at)});
  }
  // On, yet no ring: no weekday lets it ring.
  return state.alarm_on ? Tr(u"No weekday is ticked") : Tr(u"The alarm is off");
}

std::u16string UnansweredRingMessage(const LocalTimeFields& due, std::uint32_t minutes) {
  // TRANSLATORS: %s is the alarm's time of day, as HH:MM:SS; %d the minutes it rang.
  return FormatText(TrN(u"The alarm at %s rang unanswered for %d minute.",
                        u"The alarm at %s rang unanswered for %d minutes.", minutes),
                    {FormatTimeText(due), static_cast<int>(minutes)});
}

}  // namespace tockwell
