#include "tests/outputs/sound_capture.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace tockwell::testing {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::size_t kWindowFrames = kRate / 100;
constexpr int kLoudSample = 100;  // about -50 dBFS

using namespace std::chrono_literals;

bool WaitUntil(auto condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, '\t');) {
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

Recording Recording::FromFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::int16_t> samples;
  std::int16_t sample = 0;
  while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) {
    samples.push_back(sample);
  }
  return Recording(std::move(samples));
}

double Recording::Seconds() const {
  return static_cast<double>(samples_.size()) / (kRate * kChannels);
}

std::vector<bool> Recording::LoudWindows() const {
  const std::size_t window_samples = kWindowFrames * kChannels;
  std::vector<bool> loud;
  for (std::size_t start = 0; start < samples_.size(); start += window_samples) {
    const std::size_t end = std::min(samples_.size(), start + window_samples);
    loud.push_back(std::any_of(samples_.begin() + static_cast<std::ptrdiff_t>(start),
                               samples_.begin() + static_cast<std::ptrdiff_t>(end),
                               [](std::int16_t s) { return std::abs(int{s}) > kLoudSample; }));
  }
  return loud;
}

std::optional<double> Recording::FirstSound() const {
  const std::vector<bool> loud = LoudWindows();
  const auto first = std::find(loud.begin(), loud.end(), true);
  if (first == loud.end()) {
    return std::nullopt;
  }
  return static_cast<double>(first - loud.begin()) / 100.0;
}

std::optional<double> Recording::LastSound() const {
  const std::vector<bool> loud = LoudWindows();
  const auto last = std::find(loud.rbegin(), loud.rend(), true);
  if (last == loud.rend()) {
    return std::nullopt;
  }
  return static_cast<double>(loud.rend() - last) / 100.0;
}

double Recording::SoundSpan() const {
  const std::optional<double> first = FirstSound();
  return first ? *LastSound() - *first : 0.0;
}

double Recording::SoundSeconds() const {
  const std::vector<bool> loud = LoudWindows();
  return static_cast<double>(std::count(loud.begin(), loud.end(), true)) / 100.0;
}

double Recording::Pitch() const {
  const std::vector<bool> loud = LoudWindows();
  const std::size_t window_samples = kWindowFrames * kChannels;
  long crossings = 0;
  for (std::size_t window = 0; window < loud.size(); ++window) {
    if (!loud[window]) {
      continue;
    }
    const std::size_t end = std::min(samples_.size(), (window + 1) * window_samples);
    for (std::size_t at = window * window_samples + kChannels; at < end; at += kChannels) {
      crossings += samples_[at - kChannels] < 0 && samples_[at] >= 0 ? 1 : 0;
    }
  }
  const double seconds = SoundSeconds();
  return seconds > 0 ? static_cast<double>(crossings) / seconds : 0.0;
}

double Recording::PeakDbfs() const {
  int peak = 0;
  for (const std::int16_t sample : samples_) {
    peak = std::max(peak, std::abs(int{sample}));
  }
  return peak == 0 ? -std::numeric_limits<double>::infinity()
                   : 20.0 * std::log10(static_cast<double>(peak) / 32768.0);
}

double Recording::Rms(double from, double to) const {
  const auto sample_at = [this](double seconds) {
    const auto frame = static_cast<std::size_t>(std::max(0.0, seconds) * kRate);
    return std::min(samples_.size(), frame * kChannels);
  };
  const std::size_t first = sample_at(from);
  const std::size_t end = sample_at(to);
  if (end <= first) {
    return 0.0;
  }
  double sum = 0.0;
  for (std::size_t at = first; at < end; ++at) {
    const double sample = samples_[at] / 32768.0;
    sum += sample * sample;
  }
  return std::sqrt(sum / static_cast<double>(end - first));
}

SinkRecorder::SinkRecorder(const std::string& source, const std::filesystem::path& file,
                           const std::string& server)
    : file_(file) {
  std::vector<std::string> argv = {"parec",        "--raw",        "--format=s16le",
                                   "--rate=44100", "--channels=2", "--latency-msec=20",
                                   "--device",     source};
  if (!server.empty()) {
    argv.push_back("--server=" + server);
  }
  parec_ = std::make_unique<ChildProcess>(argv, EnvironmentOverrides{}, file_);
  // A null sink's monitor delivers silence as soon as the stream is connected.
  WaitUntil(
      [this] {
        std::error_code error;
        return std::filesystem::file_size(file_, error) > 0 && !error;
      },
      5000ms);
}

Recording SinkRecorder::Finish() {
  // Lets the last fragments through before the stream goes.
  std::this_thread::sleep_for(150ms);
  parec_->Stop(SIGINT);
  return Recording::FromFile(file_);
}

PrivateSink::PrivateSink() {
  static int counter = 0;
  name_ = "tockwell_private_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  std::string output;
  if (RunProgram({"pactl", "load-module", "module-null-sink", "sink_name=" + name_, "rate=44100",
                  "channels=2"},
                 &output) == 0) {
    module_ = output.substr(0, output.find('\n'));
    keep_awake_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"parec", "--raw", "--latency-msec=20", "--device", monitor()});
  }
}

PrivateSink::~PrivateSink() {
  keep_awake_.reset();
  if (!module_.empty()) {
    RunProgram({"pactl", "unload-module", module_});
  }
}

int PrivateSink::StreamCount() const {
  std::string sinks;
  std::string inputs;
  RunProgram({"pactl", "list", "short", "sinks"}, &sinks);
  RunProgram({"pactl", "list", "short", "sink-inputs"}, &inputs);
  std::string index;
  for (const std::string& line : Lines(sinks)) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() > 1 && fields[1] == name_) {
      index = fields[0];
    }
  }
  int count = 0;
  for (const std::string& line : Lines(inputs)) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() > 1 && fields[1] == index) {
      ++count;
    }
  }
  return count;
}

PrivateSoundServer::PrivateSoundServer(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_ / "state");
  std::ofstream config(folder_ / "server.pa");
  config << "load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0"
         << " socket=" << (folder_ / "native").string() << "\n"
         << "load-module module-null-sink sink_name=" << kSink << " rate=44100 channels=2\n"
         << "set-default-sink " << kSink << "\n";
}

bool PrivateSoundServer::Start() {
  // Off the session bus: a PulseAudio daemon claims a name there and will not run beside
  // another one that holds it, which two tests' servers side by side would do.
  const EnvironmentOverrides environment = {{"PULSE_RUNTIME_PATH", folder_.string()},
                                            {"PULSE_STATE_PATH", (folder_ / "state").string()},
                                            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"pulseaudio", "-n", "-F", (folder_ / "server.pa").string(),
                               "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no"},
      environment, folder_ / "server.log");
  return WaitUntil(
      [this] {
        return RunProgram({"pactl", "--server=" + address(), "info"}) == 0;
      },
      30000ms);
}

void PrivateSoundServer::Stop() {
  server_.reset();
}

void PrivateSoundServer::Freeze() {
  if (server_) {
    server_->Signal(SIGSTOP);
  }
}

void PrivateSoundServer::Resume() {
  if (server_) {
    server_->Signal(SIGCONT);
  }
}

std::string PrivateSoundServer::address() const {
  return "unix:" + (folder_ / "native").string();
}

}  // namespace tockwell::testing
