#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tockwell {

// The music decoders of SDL_mixer. The library picks one by the file name's extension and,
// without a known one, by the first bytes, falling back to the tracker-module decoders.
enum class MusicFormat { kDetect, kWav, kMidi, kOgg, kOpus, kFlac, kMp3 };

struct DecoderChoice {
  MusicFormat format = MusicFormat::kDetect;
  // The WAV/AIFF, Ogg, Opus, FLAC and MP3 decoders read the file as they play. The MIDI and
  // module decoders read the whole file into memory first, whatever its size.
  bool streamed = false;
};

// Files for a decoder that reads them whole are refused above this size: the largest tracker
// modules and MIDI files are a few megabytes, and an unknown file of gigabytes would otherwise be
// read whole into memory before it is found not to play.
inline constexpr std::uint64_t kWholeFileDecoderLimit = std::uint64_t{16} << 20;

// As many first bytes of the file as ChooseDecoder looks at.
inline constexpr std::size_t kHeadBytes = 36;

// The decoder the library would pick for a file of this name that begins with `head`.
DecoderChoice ChooseDecoder(std::string_view file_name, std::string_view head);

}  // namespace tockwell
