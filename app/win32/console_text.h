#pragma once

#include <string>

namespace tockwell {

enum class ConsoleStream { kOutput, kError };

// Writes a text that the command line asked for where whoever started the program can read it:
// to the standard output or error it was given (a pipe or a file), else to the console of the
// program that started it. A program of the Windows subsystem gets no console of its own, and
// started from the desktop it has none to reach: false then, with nothing written.
bool WriteToConsole(const std::u16string& text, ConsoleStream stream);

}  // namespace tockwell
