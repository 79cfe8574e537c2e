#include "outputs/decoder_choice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tockwell {
namespace {

std::string LowerExtension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  const std::size_t slash = file_name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return {};
  }
  std::string extension(file_name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

MusicFormat ByExtension(const std::string& extension) {
  if (extension == "wav") {
    return MusicFormat::kWav;
  }
  if (extension == "mid" || extension == "midi" || extension == "kar") {
    return MusicFormat::kMidi;
  }
  if (extension == "ogg") {
    return MusicFormat::kOgg;
  }
  if (extension == "opus") {
    return MusicFormat::kOpus;
  }
  if (extension == "flac") {
    return MusicFormat::kFlac;
  }
  if (extension == "mp3" || extension == "mpg" || extension == "mpeg" || extension == "mad") {
    return MusicFormat::kMp3;
  }
  return MusicFormat::kDetect;
}

bool At(std::string_view head, std::size_t offset, std::string_view magic) {
  return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
}

// The library's own detection by the first bytes, for the formats that it streams.
bool DetectedAsStreamed(std::string_view head) {
  if ((At(head, 0, "RIFF") && At(head, 8, "WAVE")) || At(head, 0, "FORM") || At(head, 0, "OggS") ||
      At(head, 0, "fLaC") || At(head, 0, "ID3")) {
    return true;
  }
  // An MPEG audio frame header.
  return head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
         (static_cast<unsigned char>(head[1]) & 0xFE) == 0xFA;
}

}  // namespace

DecoderChoice ChooseDecoder(std::string_view file_name, std::string_view head) {
  const MusicFormat format = ByExtension(LowerExtension(file_name));
  switch (format) {
    case MusicFormat::kDetect:
      return {format, DetectedAsStreamed(head)};
    case MusicFormat::kMidi:
      return {format, false};
    default:
      return {format, true};
  }
}

}  // namespace tockwell
