#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tockwell::testing {

using EnvironmentOverrides = std::vector<std::pair<std::string, std::string>>;

// A helper program running beside the test, stopped and reaped when the object goes. It also
// dies with the test's thread, so a crashed test leaves nothing running.
class ChildProcess {
 public:
  // argv[0] is looked up in PATH; standard output and error go to `output`.
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const EnvironmentOverrides& environment = {},
                        const std::filesystem::path& output = "/dev/null");
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Sends the signal and waits for the exit; the exit status, or -1 if it was not running.
  int Stop(int signal_number);
  // Sends the signal and returns: SIGSTOP and SIGCONT freeze and thaw the process.
  void Signal(int signal_number);
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Runs a program to its end; its exit status (-1 when it cannot run). Standard output is
// stored in `output` when given; everything else it prints is dropped.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace tockwell::testing
