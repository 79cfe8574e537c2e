/*
 * Feeds whole command lines to ReadProgramArguments and checks the three things it reads from
 * each: whether an alarm started the program, for which ring and instant, and whether the
 * uninstaller's switch was given. The first two are apart because a switch with an absent or
 * unreadable instant still counts as an alarm's start, with no instant to go by.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/win32/program_arguments_win32.h"

namespace tockwell {
namespace {

TEST(ProgramArgumentsTest, OnlyTheAlarmsStartAndTheUninstallersSwitchAreRead) {
  // Instants count seconds since the start of 1970 in UTC. On that count 253402300799 is the last
  // second of the year 9999, which a row below still accepts, while 253402300800 gives no instant.
  constexpr SystemStart kAlarm{SystemStart::Ring::kAlarm, 1797231540};
  constexpr SystemStart kSnooze{SystemStart::Ring::kSnooze, 1797231540};
  struct Row {
    const char* name;
    const wchar_t* command_line;
    bool started_for_alarm;
    std::optional<SystemStart> started_for;
    bool remove_system_requests;
  };
  // The switch has to be an argument by itself: a longer word that begins with it, or a program
  // path that contains it, starts nothing. Its place among the arguments does not matter, as the
  // row with the restart switch shows.
  const Row rows[] = {
      {"a plain start", LR"("C:\Program Files\Tockwell\MFCTockwell.exe")", false, {}, false},
      {"the Task Scheduler's start",
       LR"("C:\Program Files\Tockwell\MFCTockwell.exe" --alarm=1797231540)", true, kAlarm, false},
      {"the alarm's switch alone", LR"(MFCTockwell.exe --alarm)", true, {}, false},
      {"an empty instant", LR"(MFCTockwell.exe --alarm=)", true, {}, false},
      {"an instant that is not one", LR"(MFCTockwell.exe --alarm=17972x)", true, {}, false},
      {"a negative instant", LR"(MFCTockwell.exe --alarm=-60)", true, {}, false},
      {"an instant beyond 64 bits",
       LR"(MFCTockwell.exe --alarm=99999999999999999999)",
       true,
       {},
       false},
      {"the restart switch beside it",
       LR"(MFCTockwell.exe RestartByRestartManager:6F1D --alarm=1797231540)", true, kAlarm, false},
      {"only the restart switch",
       LR"(MFCTockwell.exe RestartByRestartManager:6F1D)",
       false,
       {},
       false},
      {"a snoozed ring", LR"(MFCTockwell.exe --snooze=1797231540)", true, kSnooze, false},
      {"an instant beyond the year 9999",
       LR"(MFCTockwell.exe --alarm=253402300800)",
       true,
       {},
       false},
      {"the last instant of the year 9999", LR"(MFCTockwell.exe --alarm=253402300799)", true,
       SystemStart{SystemStart::Ring::kAlarm, 253402300799}, false},
      {"a longer word", LR"(MFCTockwell.exe --alarms=1797231540)", false, {}, false},
      {"the program named like the switch", LR"("C:\--alarm=5\MFCTockwell.exe")", false, {}, false},
      {"the uninstaller's switch", LR"(MFCTockwell.exe --remove-system-requests)", false, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramArguments read = ReadProgramArguments(row.command_line);
    EXPECT_EQ(read.started_for_alarm, row.started_for_alarm);
    EXPECT_EQ(read.started_for, row.started_for);
    EXPECT_EQ(read.remove_system_requests, row.remove_system_requests);
  }
}

}  // namespace
}  // namespace tockwell
