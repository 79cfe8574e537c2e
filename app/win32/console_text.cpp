#include "app/win32/console_text.h"

#include <windows.h>

#include <memory>
#include <type_traits>

#include "core/text.h"

namespace tockwell {
namespace {

bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept {
    if (Usable(handle)) {
      ::CloseHandle(handle);
    }
  }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

bool WriteTo(HANDLE handle, const std::u16string& text) {
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 as it is, whatever its code page.
    DWORD written = 0;
    return ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written,
                           nullptr) &&
           written == text.size();
  }
  const std::string bytes = ToUtf8(text).value_or(std::string());
  DWORD written = 0;
  return ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace

bool WriteToConsole(const std::u16string& text, ConsoleStream stream) {
  const HANDLE given =
      ::GetStdHandle(stream == ConsoleStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (Usable(given)) {
    return WriteTo(given, text);
  }
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
    return false;
  }
  // The attached console's screen, for output and errors alike; the standard handles of a
  // program of the Windows subsystem stay empty.
  const OwnedHandle screen(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
  const bool written = Usable(screen.get()) && WriteTo(screen.get(), text);
  ::FreeConsole();
  return written;
}

}  // namespace tockwell
