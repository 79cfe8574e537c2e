#include <windows.h>

#include <cstdio>
#include <cwchar>

// hold_mutex NAME SECONDS: holds the named mutex for the seconds, with no window, as a process
// that blocks the clock's start would. Prints "held" once it holds it. Exits 1 when the mutex
// is another's, 2 on a wrong command line.
int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fwprintf(stderr, L"usage: hold_mutex NAME SECONDS\n");
    return 2;
  }
  HANDLE mutex = CreateMutexW(nullptr, TRUE, argv[1]);
  if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return 0;
}
