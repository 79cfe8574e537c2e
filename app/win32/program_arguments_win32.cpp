#include "app/win32/program_arguments_win32.h"

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace tockwell {
namespace {

struct ArgumentsFreer {
  void operator()(wchar_t** arguments) const noexcept { ::LocalFree(arguments); }
};

}  // namespace

ProgramArguments ReadProgramArguments(const wchar_t* command_line) {
  int count = 0;
  const std::unique_ptr<wchar_t*, ArgumentsFreer> arguments(
      ::CommandLineToArgvW(command_line, &count));
  if (!arguments) {
    return {};
  }
  std::vector<std::string> words;
  for (int at = 1; at < count; ++at) {
    const std::wstring_view argument = arguments.get()[at];
    // An argument that is no UTF-16 is none the program takes, and Windows passes over those.
    words.push_back(ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(argument.data()),
                                               argument.size()))
                        .value_or(std::string()));
  }
  return ReadProgramArguments(words, CommandLine::kWindows);
}

}  // namespace tockwell
