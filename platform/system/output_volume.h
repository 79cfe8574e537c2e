#pragma once

#include <vector>

namespace tockwell {

// An output's mute and the volume of each of its channels, as fractions of the output's full
// volume (the system's 100 %, which a system that amplifies may exceed).
struct OutputVolume {
  bool muted = false;
  std::vector<double> channels;
  friend bool operator==(const OutputVolume&, const OutputVolume&) = default;
};

// The output as a ring at `level` (0..1) wants it: unmuted, and its loudest channel at `level` at
// least, the others scaled with it so that the balance stays; all at `level` when all were silent.
OutputVolume RaisedFor(const OutputVolume& before, double level);

// The output as the ring's end gives it back: the mute and the volume each go back to `before`
// where the clock changed them and they are still as the clock `left` them (the volume to a
// thousandth of full volume, as a system may round it); what the user changed meanwhile stays
// as it is `now`.
OutputVolume RestoredFrom(const OutputVolume& before, const OutputVolume& left,
                          const OutputVolume& now);

}  // namespace tockwell
