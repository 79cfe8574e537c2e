#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/outputs/child_process.h"

namespace tockwell::testing {

// What a sink's monitor gave: 16-bit stereo samples at 44.1 kHz. A null sink's silence is
// exact zeros, so any 10 ms stretch that rises above a faint threshold was played into it.
class Recording {
 public:
  explicit Recording(std::vector<std::int16_t> samples) : samples_(std::move(samples)) {}
  // Raw 16-bit stereo samples at 44.1 kHz in native order, as parec and SDL's disk driver write.
  static Recording FromFile(const std::filesystem::path& file);

  double Seconds() const;
  bool IsSilent() const { return !FirstSound(); }
  // Start of the first and end of the last 10 ms stretch that holds sound, in seconds.
  std::optional<double> FirstSound() const;
  std::optional<double> LastSound() const;
  // From the first sound to the end of the last one; 0 for silence.
  double SoundSpan() const;
  // The 10 ms stretches that hold sound, added up.
  double SoundSeconds() const;
  // The pitch of what was heard, in Hz, from the left channel's upward zero crossings in the
  // stretches that hold sound: the mean pitch of a sound that changes its pitch; 0 for silence.
  double Pitch() const;
  // The loudest sample, in dB below full scale.
  double PeakDbfs() const;
  // The root mean square of both channels from `from` to `to` seconds, as a fraction of full
  // scale; 0 for a stretch the recording does not hold.
  double Rms(double from, double to) const;

 private:
  std::vector<bool> LoudWindows() const;

  std::vector<std::int16_t> samples_;
};

// Records a source (a sink's ".monitor") with parec into a file until Finish.
class SinkRecorder {
 public:
  // `server` is a PulseAudio address; empty means the session's server.
  SinkRecorder(const std::string& source, const std::filesystem::path& file,
               const std::string& server = "");
  Recording Finish();

 private:
  std::filesystem::path file_;
  std::unique_ptr<ChildProcess> parec_;
};

// A null sink of its own on the session's sound server, so that tests running side by side
// never hear each other. Unloaded when the object goes.
// An idle null sink renders in two-second blocks, and a recording that starts then waits for
// the block to end; a listener kept connected at low latency lets every recording start at once.
class PrivateSink {
 public:
  PrivateSink();
  ~PrivateSink();
  PrivateSink(const PrivateSink&) = delete;
  PrivateSink& operator=(const PrivateSink&) = delete;

  const std::string& name() const { return name_; }
  std::string monitor() const { return name_ + ".monitor"; }
  // Playback streams connected to this sink right now.
  int StreamCount() const;

 private:
  std::string name_;
  std::string module_;
  std::unique_ptr<ChildProcess> keep_awake_;
};

// A PulseAudio server of the test's own, with a null sink as its default, that the test can
// stop and start again on the same address.
class PrivateSoundServer {
 public:
  static constexpr const char* kSink = "private_sink";

  explicit PrivateSoundServer(const std::filesystem::path& folder);
  // Starts the server and waits until it answers; false if it did not come up.
  bool Start();
  void Stop();
  // Freezes the server (SIGSTOP), as a server that stops answering; Resume thaws it.
  void Freeze();
  void Resume();

  // The address for PULSE_SERVER.
  std::string address() const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> server_;
};

}  // namespace tockwell::testing
