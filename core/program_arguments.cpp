/*
 * Reads the command line into a ProgramArguments record and composes the texts printed in answer
 * to it. Reading only records what was asked; printing, exiting and ringing are left to the
 * caller. The text functions share no state with the reader: they build UTF-16 strings, passing
 * sentences through Tr and leaving the program name and the options untranslated.
 */
#include "core/program_arguments.h"

#include <algorithm>

#include "core/text.h"
#include "core/text_format.h"
#include "core/translation.h"

namespace tockwell {
namespace {

// "--alarm=<instant>" or "--snooze=<instant>": the text after the "=", or nothing.
std::optional<std::string_view> ValueOf(std::string_view argument, std::string_view option) {
  // The length test comes first so that the character after the option exists. "--alarmed=5" fails
  // on the "e", while "--alarm=" passes and gives an empty text, not nothing.
  if (argument.size() <= option.size() || !argument.starts_with(option) ||
      argument[option.size()] != '=') {
    return std::nullopt;
  }
  return argument.substr(option.size() + 1);
}

void TakeStart(SystemStart::Ring ring, std::string_view instant, const std::string& argument,
               ProgramArguments& read) {
  // Set before the instant is read, so a start with an unreadable instant still counts as one by
  // the system; a snooze sets it too. In that case started_for keeps whatever an earlier argument
  // gave it.
  read.started_for_alarm = true;
  if (const std::optional<TimePoint> ring_at = StartInstantOf(instant)) {
    read.started_for = SystemStart{ring, *ring_at};
  } else {
    read.refused_instants.push_back(argument);
  }
}

// INSTANT is shown untranslated, and a line of ProgramHelp explains it by that name, so the two
// must keep the same word.
constexpr std::string_view kAlarmSynopsis = "--alarm=INSTANT";
constexpr std::string_view kSnoozeSynopsis = "--snooze=INSTANT";

// An option in a column of its own, as wide as the longest option of the help: the options are the
// same in every language, and only the description after them is translated.
std::u16string OptionLine(std::string_view option, std::size_t width,
                          const std::u16string& description) {
  std::u16string line = u"  " + FromUtf8(option);
  // The width must not be less than the option's length, or the unsigned subtraction wraps to a
  // huge count. With width 16, "--help" gets 16 - 6 + 2 = 12 spaces, and the description starts
  // after 20 characters.
  line.append(width - option.size() + 2, u' ');
  return line + description + u'\n';
}

}  // namespace

ProgramArguments ReadProgramArguments(std::span<const std::string> arguments, CommandLine whose) {
  using Request = ProgramArguments::Request;
  ProgramArguments read;
  // kRunClock doubles as "nothing decided yet", so only the first decision sticks: "--help
  // --version" prints the help. The loop still goes on and records later starts.
  const auto decide = [&read](Request request) {
    if (read.request == Request::kRunClock) {
      read.request = request;
    }
  };
  for (const std::string& argument : arguments) {
    if (argument == kAlarmOption) {
      // As the service manager's unit of an earlier version wrote it, without the instant.
      read.started_for_alarm = true;
    } else if (const auto alarm = ValueOf(argument, kAlarmOption)) {
      TakeStart(SystemStart::Ring::kAlarm, *alarm, argument, read);
    } else if (const auto snooze = ValueOf(argument, kSnoozeOption)) {
      TakeStart(SystemStart::Ring::kSnooze, *snooze, argument, read);
    } else if (argument == kHelpOption) {
      decide(Request::kPrintHelp);
    } else if (argument == kVersionOption) {
      decide(Request::kPrintVersion);
    } else if (whose == CommandLine::kWindows) {
      // Takes every argument left over on Windows, so the refusal below is reached for Linux only.
      // The request stays kRunClock even when the switch is found; the caller has to look at the
      // flag itself.
      if (argument == kRemoveSystemRequestsOption) {
        read.remove_system_requests = true;
      }
    } else if (read.request == Request::kRunClock) {
      // Only the first unknown argument is kept, and one that follows --help or --version is
      // passed over.
      read.request = Request::kRefuse;
      read.refused_argument = argument;
    }
  }
  return read;
}

std::u16string ProgramHelp(CommandLine whose) {
  const bool windows = whose == CommandLine::kWindows;
  // Has to cover every option listed below, as OptionLine requires. "--version" is left out of the
  // maximum because the synopses are longer.
  const std::size_t width =
      windows ? kRemoveSystemRequestsOption.size()
              : std::max({kHelpOption.size(), kAlarmSynopsis.size(), kSnoozeSynopsis.size()});
  const std::u16string program = FromUtf8(kProgramName);
  // The name is filled in after translation, so a translation can place it where its own word
  // order needs it.
  std::u16string text = FormatText(Tr(u"Usage: %s [OPTION]"), {program}) + u"\n";
  text += Tr(u"Shows the time, rings an alarm and speaks the whole hours") + u"\n";
  text += Tr(u"Without an option it opens the clock's window, or brings forward the clock that "
             "runs.") +
          u"\n\n";
  text += Tr(u"Options:") + u"\n";
  text += OptionLine(kHelpOption, width, Tr(u"show this help and exit"));
  text += OptionLine(kVersionOption, width, Tr(u"show the version and exit"));
  text += u"\n";
  text += Tr(u"The system starts the clock with one of these for the ring it holds:") + u"\n";
  text += OptionLine(kAlarmSynopsis, width, Tr(u"for the alarm's own ring, due at INSTANT"));
  text += OptionLine(kSnoozeSynopsis, width, Tr(u"for a snoozed ring, due at INSTANT"));
  text += Tr(u"INSTANT: seconds since 1970-01-01 00:00:00 UTC, up to the end of the year 9999.") +
          u"\n\n";
  if (windows) {
    text += Tr(u"The uninstaller runs it with this one:") + u"\n";
    text += OptionLine(kRemoveSystemRequestsOption, width,
                       Tr(u"withdraw the alarm's task and the start at log-in, and exit"));
  } else {
    text += FormatText(Tr(u"More in its manual page: man %s"), {program}) + u"\n";
  }
  return text;
}

std::u16string ProgramVersion(std::string_view version) {
  std::u16string text = FromUtf8(kProgramName) + u" (Tockwell) " + FromUtf8(version) + u"\n";
  text += u"Copyright \u00A9 2026 Quillon\n";
  text += Tr(u"Tockwell is free software under the MIT licence.") + u"\n";
  return text;
}

std::u16string RefusedArgumentMessage(std::string_view argument) {
  // The argument is handed over as a value, so it never becomes part of the text that the
  // translation is looked up by.
  return FromUtf8(kProgramName) + u": " +
         FormatText(Tr(u"unknown argument \"%s\""), {std::string(argument)}) + u"\n";
}

// Names a single argument, so several refused_instants need a call each.
std::u16string RefusedInstantMessage(std::string_view argument) {
  return FromUtf8(kProgramName) + u": " +
         FormatText(Tr(u"the instant of \"%s\" is not a number of seconds up to the end of the "
                       "year 9999: the clock starts without it"),
                    {std::string(argument)}) +
         u"\n";
}

}  // namespace tockwell
