#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "app/linux/mfc_tockwell_app.h"
#include "core/program_arguments.h"
#include "core/text.h"
#include "core/translation.h"
#include "platform/languages/program_catalogs.h"
#include "ui/wx/tockwell_version.h"

namespace {

// False when the text could not be written whole (a closed or full output).
bool Print(std::FILE* stream, const std::u16string& text) {
  const std::string bytes = tockwell::ToUtf8(text).value_or(std::string());
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
         std::fflush(stream) == 0;
}

// Held for the application object, which the toolkit makes itself once it has set up its
// logging: made before, it would have a failed start's message shown in a box without a display.
tockwell::ProgramArguments& StartArguments() {
  static tockwell::ProgramArguments arguments;
  return arguments;
}

wxAppConsole* MakeApplication() {
  return new tockwell::CMFCTockwellApp(std::move(StartArguments()));
}

}  // namespace

// The command line is read before the toolkit starts: the help, the version and a refused
// argument need no display, and a start that only prints must not open one.
int main(int argc, char** argv) {
  using tockwell::CommandLine;
  using tockwell::ProgramArguments;
  // Before any window, box or thread that reads it; the help is in the user's language too.
  tockwell::SetProcessTranslator(tockwell::UserTranslator());
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  ProgramArguments arguments = tockwell::ReadProgramArguments(words, CommandLine::kLinux);
  switch (arguments.request) {
    case ProgramArguments::Request::kPrintHelp:
      return Print(stdout, tockwell::ProgramHelp(CommandLine::kLinux)) ? 0 : 1;
    case ProgramArguments::Request::kPrintVersion:
      return Print(stdout, tockwell::ProgramVersion(tockwell::kTockwellVersion)) ? 0 : 1;
    case ProgramArguments::Request::kRefuse:
      Print(stderr, tockwell::RefusedArgumentMessage(arguments.refused_argument) + u"\n" +
                        tockwell::ProgramHelp(CommandLine::kLinux));
      return tockwell::kUsageErrorStatus;
    case ProgramArguments::Request::kRunClock:
      break;
  }
  for (const std::string& refused : arguments.refused_instants) {
    Print(stderr, tockwell::RefusedInstantMessage(refused));
  }
  StartArguments() = std::move(arguments);
  wxApp::SetInitializerFunction(MakeApplication);
  // As the toolkit's own main does: no assertion box before the application sets its handler.
  wxDISABLE_DEBUG_SUPPORT();
  return wxEntry(argc, argv);
}
