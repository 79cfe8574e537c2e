#pragma once

#include <sys/types.h>
#include <functional>
#include <string>

namespace tockwell::testing {

// The user that a confined run becomes: root passes every permission check, a user does not.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNobodyGroup = 65534;

struct Confinement {
  // Runs as root inside the child's own mount namespace, before anything else: file systems
  // mounted here vanish with the child.
  std::function<void()> as_root;
  // Then the child gives up root for good, as a user's clock runs.
  bool as_nobody = false;
};

// Whether this process may confine a run: it must be root to mount and to become another user.
bool CanConfine();

// Runs the body in a child process under the confinement. The child's failed expectations print
// as they happen, and fail the test here; so does a child that dies.
void RunConfined(const Confinement& confinement, const std::function<void()>& body);

// Mounts a fresh tmpfs of the given size (bytes) on the folder, private to the root user who
// owns it (mode 0700), or to the owner given.
void MountTmpfs(const std::string& folder, long size, uid_t owner = 0);
// Makes a mounted file system read-only, as a home on a read-only medium.
void RemountReadOnly(const std::string& folder);

}  // namespace tockwell::testing
