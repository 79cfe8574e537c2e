#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace tockwell {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

struct SoundFile {
  OpenFile file;
  std::uint64_t size = 0;
};

// Opens the file for reading only when it is a regular file. A folder, a pipe or a device is
// refused at once: opening one never waits for a writer, and its bytes never reach a decoder
// that would wait on it or read it for ever.
std::optional<SoundFile> OpenRegularFile(const std::string& utf8_path);

}  // namespace tockwell
