/*
 * Runs part of a test in a forked child that can have its own mounts and another user's identity,
 * and returns the verdict as an exit status. The child does the privileged setup, gives up root if
 * asked, then runs the body. The parent waits and turns anything but a normal exit with 0 into a
 * failure of the current test.
 */
#include "tests/platform/store/confined_run.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tockwell::testing {
namespace {

const ::testing::TestResult& Results() {
  return *::testing::UnitTest::GetInstance()->current_test_info()->result();
}

// Whether an expectation failed since the given count of results: the child inherits those of the
// test before it.
bool FailedSince(int results_before) {
  for (int i = results_before; i < Results().total_part_count(); ++i) {
    if (Results().GetTestPartResult(i).failed()) {
      return true;
    }
  }
  return false;
}

// _exit runs no exit handlers or static destructors, which belong to the parent, and flushes
// nothing, hence the flushes first.
[[noreturn]] void EndChild(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

}  // namespace

bool CanConfine() {
  return ::geteuid() == 0;
}

void RunConfined(const Confinement& confinement, const std::function<void()>& body) {
  // Text still buffered at the fork would be printed by both processes.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    const int results_before = Results().total_part_count();
    // Mounts made here stay here: the namespace is the child's, and nothing reaches back.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ADD_FAILURE() << "no mount namespace of its own: " << std::strerror(errno);
      EndChild(2);
    }
    if (confinement.as_root) {
      confinement.as_root();
    }
    // The groups must go while the process is still root: after setuid it may no longer change
    // them.
    if (confinement.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyGroup) != 0 || ::setuid(kNobody) != 0)) {
      ADD_FAILURE() << "cannot become nobody: " << std::strerror(errno);
      EndChild(2);
    }
    if (!FailedSince(results_before)) {
      body();
    }
    EndChild(FailedSince(results_before) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails on
  // the first half.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the confined run failed (its failures are above), status " << status;
}

void MountTmpfs(const std::string& folder, long size, uid_t owner) {
  const std::string options =
      "size=" + std::to_string(size) + ",mode=0700,uid=" + std::to_string(owner);
  ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()), 0)
      << folder << ": " << std::strerror(errno);
}

void RemountReadOnly(const std::string& folder) {
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << folder << ": " << std::strerror(errno);
}

}  // namespace tockwell::testing
