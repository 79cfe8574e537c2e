#include "tests/outputs/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <utility>

extern char** environ;

namespace tockwell::testing {
namespace {

// Everything the child needs is built before fork: only async-signal-safe calls may follow it
// in a process that already runs other threads.
struct ExecArguments {
  std::vector<std::string> argv_storage;
  std::vector<std::string> environment_storage;
  std::vector<char*> argv;
  std::vector<char*> environment;

  ExecArguments(const std::vector<std::string>& arguments, const EnvironmentOverrides& overrides)
      : argv_storage(arguments) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::size_t equals = text.find('=');
      merged[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) {
      merged[name] = value;
    }
    for (const auto& [name, value] : merged) {
      environment_storage.push_back(name + "=" + value);
    }
    for (std::string& text : argv_storage) {
      argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    for (std::string& text : environment_storage) {
      environment.push_back(text.data());
    }
    environment.push_back(nullptr);
  }
};

// error_fd -1 drops standard error.
[[noreturn]] void ExecInChild(const ExecArguments& exec, int output_fd, int error_fd,
                              pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) {
    _exit(127);
  }
  dup2(output_fd, STDOUT_FILENO);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  dup2(error_fd >= 0 ? error_fd : null_fd, STDERR_FILENO);
  execvpe(exec.argv[0], exec.argv.data(), exec.environment.data());
  _exit(127);
}

int ExitStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return -1;
    }
  }
  return ExitStatus(status);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const EnvironmentOverrides& environment,
                           const std::filesystem::path& output) {
  const ExecArguments exec(argv, environment);
  const int output_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (output_fd < 0) {
    return;
  }
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    ExecInChild(exec, output_fd, output_fd, parent);
  }
  close(output_fd);
}

ChildProcess::~ChildProcess() {
  Stop(SIGTERM);
}

int ChildProcess::Stop(int signal_number) {
  if (pid_ <= 0) {
    return -1;
  }
  const pid_t pid = std::exchange(pid_, -1);
  kill(pid, signal_number);
  // A process stopped by a test acts on the signal only once it runs again.
  kill(pid, SIGCONT);
  // Some servers hang in their own shutdown; they get five seconds.
  for (int waited_ms = 0; waited_ms < 5000; waited_ms += 10) {
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == pid) {
      return ExitStatus(status);
    }
    if (result < 0 && errno != EINTR) {
      return -1;
    }
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  return WaitForExit(pid);
}

void ChildProcess::Signal(int signal_number) {
  if (pid_ > 0) {
    kill(pid_, signal_number);
  }
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  const ExecArguments exec(argv, {});
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return -1;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    ExecInChild(exec, pipe_fds[1], -1, parent);
  }
  close(pipe_fds[1]);
  char buffer[4096];
  ssize_t count = 0;
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) != 0) {
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (output != nullptr) {
      output->append(buffer, static_cast<std::size_t>(count));
    }
  }
  close(pipe_fds[0]);
  return pid < 0 ? -1 : WaitForExit(pid);
}

}  // namespace tockwell::testing
