#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "outputs/sound_file.h"

namespace tockwell {

std::optional<SoundFile> OpenRegularFile(const std::string& utf8_path) {
  // Without O_NONBLOCK, opening a FIFO waits until some writer opens it.
  const int descriptor = ::open(utf8_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    return std::nullopt;
  }
  SoundFile sound;
  sound.file.reset(::fdopen(descriptor, "rb"));
  if (!sound.file) {
    ::close(descriptor);
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::nullopt;
  }
  sound.size = static_cast<std::uint64_t>(status.st_size);
  return sound;
}

}  // namespace tockwell
