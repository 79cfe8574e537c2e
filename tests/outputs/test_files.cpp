#include "tests/outputs/test_files.h"

#include <stdlib.h>

#include <string>

#include "tests/outputs/child_process.h"

namespace tockwell::testing {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tockwell-sound.XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path MakeTone(const std::filesystem::path& file, double seconds) {
  const bool mp3 = file.extension() == ".mp3";
  std::filesystem::path wav = file;
  if (mp3) {
    wav += ".wav";
  }
  const std::vector<std::string> synth = {"sox",
                                          "-n",
                                          "-r",
                                          "44100",
                                          "-c",
                                          "2",
                                          "-b",
                                          "16",
                                          wav.string(),
                                          "synth",
                                          std::to_string(seconds),
                                          "sine",
                                          "440",
                                          "vol",
                                          "0.5"};
  if (RunProgram(synth) != 0) {
    return {};
  }
  if (mp3) {
    const int encoded = RunProgram({"lame", "--quiet", "-b", "128", wav.string(), file.string()});
    std::filesystem::remove(wav);
    if (encoded != 0) {
      return {};
    }
  }
  return file;
}

}  // namespace tockwell::testing
