#include <sys/stat.h>
#include <windows.h>

#include <string>

#include "outputs/sound_file.h"

namespace tockwell {
namespace {

std::wstring Widened(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(),
                        length);
  }
  return wide;
}

}  // namespace

std::optional<SoundFile> OpenRegularFile(const std::string& utf8_path) {
  const std::wstring wide = Widened(utf8_path);
  if (wide.empty()) {
    return std::nullopt;
  }
  SoundFile sound;
  sound.file.reset(_wfopen(wide.c_str(), L"rb"));
  if (!sound.file) {
    return std::nullopt;
  }
  struct _stat64 status {};
  if (_fstat64(_fileno(sound.file.get()), &status) != 0 || (status.st_mode & _S_IFREG) == 0) {
    return std::nullopt;
  }
  sound.size = static_cast<std::uint64_t>(status.st_size);
  return sound;
}

}  // namespace tockwell
