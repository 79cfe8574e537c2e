/*
 * Checks how ReadProgramArguments turns a command line into a request, a start for an alarm or
 * snooze, and lists of what it refused, under Linux and Windows rules. The first test is a table
 * of command lines with their full expected results. The second reads the options out of
 * ProgramHelp's text and feeds them back to the parser, so the two are held to each other.
 */
#include "core/program_arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"

namespace tockwell {
namespace {

using Request = ProgramArguments::Request;

TEST(ProgramArguments, EachCommandLineIsReadAsItsProgramReadsIt) {
  // The two starts differ in kind and in instant, so a mix-up of either shows in the comparison.
  constexpr SystemStart kAlarm{SystemStart::Ring::kAlarm, 1797231540};
  constexpr SystemStart kSnooze{SystemStart::Ring::kSnooze, 1797231600};
  constexpr CommandLine kLinux = CommandLine::kLinux;
  constexpr CommandLine kWindows = CommandLine::kWindows;
  struct Row {
    const char* name;
    CommandLine whose;
    std::vector<std::string> arguments;
    // Rows name only the members that differ from a plain start; the rest keep their defaults and
    // are compared too.
    ProgramArguments expected;
  };
  // On Linux the first argument that asks for help, asks for the version or is unknown decides the
  // request, while Windows passes over unknown ones. A bad instant refuses nothing: the program
  // still counts as started for an alarm, but without started_for, and the argument is listed in
  // refused_instants. 253402300799 is the last instant accepted; one second more is listed as
  // refused. The bare --alarm is taken while the bare --snooze is not.
  const Row rows[] = {
      {"a plain start", kLinux, {}, {}},
      {"the help", kLinux, {"--help"}, {.request = Request::kPrintHelp}},
      {"the version", kLinux, {"--version"}, {.request = Request::kPrintVersion}},
      {"the first of help and version decides",
       kLinux,
       {"--version", "--help"},
       {.request = Request::kPrintVersion}},
      {"an unknown option",
       kLinux,
       {"--verbose"},
       {.request = Request::kRefuse, .refused_argument = "--verbose"}},
      {"an unknown option before the help",
       kLinux,
       {"--verbose", "--help"},
       {.request = Request::kRefuse, .refused_argument = "--verbose"}},
      {"the help before an unknown option",
       kLinux,
       {"--help", "--verbose"},
       {.request = Request::kPrintHelp}},
      {"a short option", kLinux, {"-h"}, {.request = Request::kRefuse, .refused_argument = "-h"}},
      {"the help with a value",
       kLinux,
       {"--help=all"},
       {.request = Request::kRefuse, .refused_argument = "--help=all"}},
      {"a file named on the command line",
       kLinux,
       {"alarm.mp3"},
       {.request = Request::kRefuse, .refused_argument = "alarm.mp3"}},
      {"an empty argument", kLinux, {""}, {.request = Request::kRefuse}},
      {"the alarm's start",
       kLinux,
       {"--alarm=1797231540"},
       {.started_for_alarm = true, .started_for = kAlarm}},
      {"a snoozed ring's start",
       kLinux,
       {"--snooze=1797231600"},
       {.started_for_alarm = true, .started_for = kSnooze}},
      {"the alarm's switch alone, as an earlier unit wrote it",
       kLinux,
       {"--alarm"},
       {.started_for_alarm = true}},
      {"the snooze's switch alone",
       kLinux,
       {"--snooze"},
       {.request = Request::kRefuse, .refused_argument = "--snooze"}},
      {"an instant that is not one",
       kLinux,
       {"--alarm=17972x"},
       {.started_for_alarm = true, .refused_instants = {"--alarm=17972x"}}},
      {"an empty instant",
       kLinux,
       {"--snooze="},
       {.started_for_alarm = true, .refused_instants = {"--snooze="}}},
      {"an instant beyond the year 9999",
       kLinux,
       {"--alarm=253402300800"},
       {.started_for_alarm = true, .refused_instants = {"--alarm=253402300800"}}},
      {"the last instant of the year 9999",
       kLinux,
       {"--alarm=253402300799"},
       {.started_for_alarm = true,
        .started_for = SystemStart{SystemStart::Ring::kAlarm, 253402300799}}},
      {"of two starts the last stands",
       kLinux,
       {"--alarm=1797231540", "--snooze=1797231600"},
       {.started_for_alarm = true, .started_for = kSnooze}},
      {"a start and the help",
       kLinux,
       {"--alarm=1797231540", "--help"},
       {.request = Request::kPrintHelp, .started_for_alarm = true, .started_for = kAlarm}},
      {"a longer word",
       kLinux,
       {"--alarms=1797231540"},
       {.request = Request::kRefuse, .refused_argument = "--alarms=1797231540"}},
      {"the uninstaller's switch is Windows' own",
       kLinux,
       {"--remove-system-requests"},
       {.request = Request::kRefuse, .refused_argument = "--remove-system-requests"}},
      {"Windows: the uninstaller's switch",
       kWindows,
       {"--remove-system-requests"},
       {.remove_system_requests = true}},
      {"Windows: the restart switch is passed over",
       kWindows,
       {"RestartByRestartManager:6F1D", "--alarm=1797231540"},
       {.started_for_alarm = true, .started_for = kAlarm}},
      {"Windows: an unknown option is passed over", kWindows, {"--verbose"}, {}},
      {"Windows: the help", kWindows, {"--verbose", "--help"}, {.request = Request::kPrintHelp}},
      {"Windows: an instant that is not one",
       kWindows,
       {"--alarm=-60"},
       {.started_for_alarm = true, .refused_instants = {"--alarm=-60"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramArguments read = ReadProgramArguments(row.arguments, row.whose);
    // Members are compared one by one, so that a failure names the one that is wrong.
    EXPECT_EQ(read.request, row.expected.request);
    EXPECT_EQ(read.started_for_alarm, row.expected.started_for_alarm);
    EXPECT_EQ(read.started_for, row.expected.started_for);
    EXPECT_EQ(read.refused_instants, row.expected.refused_instants);
    EXPECT_EQ(read.remove_system_requests, row.expected.remove_system_requests);
    EXPECT_EQ(read.refused_argument, row.expected.refused_argument);
  }
}

// The help and the parser must not drift apart: every option the help shows is one the program
// takes, as the help writes it.
TEST(ProgramArguments, EveryOptionTheHelpListsIsTaken) {
  for (const CommandLine whose : {CommandLine::kLinux, CommandLine::kWindows}) {
    SCOPED_TRACE(whose == CommandLine::kLinux ? "Linux" : "Windows");
    std::istringstream help(*ToUtf8(ProgramHelp(whose)));
    int listed = 0;
    for (std::string line; std::getline(help, line);) {
      // An option's line is recognised by exactly two spaces and two dashes at its start. An
      // option laid out differently in the help would be skipped and go untested.
      if (!line.starts_with("  --")) {
        continue;
      }
      // The search for the closing space starts after the indentation. In a line that ends with
      // the option, find returns npos and the oversized length makes substr take everything up to
      // the end.
      std::string option = line.substr(2, line.find(' ', 2) - 2);
      if (const auto at = option.find("=INSTANT"); at != std::string::npos) {
        // Replaces everything after the equals sign, so --alarm=INSTANT becomes
        // --alarm=1797231540, which the parser can read as an instant.
        option.replace(at + 1, std::string::npos, "1797231540");
      }
      SCOPED_TRACE(option);
      ++listed;
      const ProgramArguments read = ReadProgramArguments(std::vector{option}, whose);
      EXPECT_NE(read.request, Request::kRefuse);
      EXPECT_TRUE(read.refused_instants.empty());
      // Needed for Windows above all: an option the parser does not know is passed over there and
      // not refused, so only an unchanged result gives it away.
      EXPECT_NE(read, ProgramArguments{}) << "the option changes nothing";
    }
    // Without this the test would pass with nothing checked if no line of the help matched.
    EXPECT_GT(listed, 0) << "the help lists no option";
  }
}

}  // namespace
}  // namespace tockwell
