/*
 * Drives ThreadedOutputLoudness against a private PulseAudio server and checks the result from
 * outside, with pactl. A test sets the sink's mute and volume, reads them back as the state to
 * return to, calls Raise and polls until the sink shows the expected percents. Then it calls
 * Restore or ends the object, and compares the sink with the first reading. The work is done on
 * another thread, so a change in the middle of a test is polled for, up to kPatience. Clients of
 * the server and threads of this process are counted too, to show that nothing stays behind.
 */
#include "platform/system/pulse_output_control.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/system/threaded_output_loudness.h"
#include "tests/outputs/child_process.h"
#include "tests/outputs/eventually.h"
#include "tests/outputs/scoped_environment.h"
#include "tests/outputs/sound_capture.h"
#include "tests/outputs/test_files.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::PrivateSoundServer;
using testing::RunProgram;

// How long a test lets the thread finish what it was asked: the server answers in milliseconds,
// but a sanitized build on a busy machine may take its time to run the thread at all.
constexpr auto kPatience = 30000ms;

// The sink as pactl shows it: its mute, and each channel's volume in the server's own units
// (65536 is 100 %) and in whole percent.
struct Sink {
  bool muted = false;
  std::vector<long> volumes;
  std::vector<int> percents;
  friend bool operator==(const Sink& a, const Sink& b) {
    // The percents are left out, as they are the volumes rounded: 19661 and 19700 units both show
    // as 30 %, yet a sink put back with the second in place of the first is not as it was.
    return a.muted == b.muted && a.volumes == b.volumes;
  }
};

// GoogleTest prints a sink with this when a comparison fails, for example "muted 19661 (30 %)
// 19661 (30 %)". ReadSink fills both lists together, so one index serves for both.
std::ostream& operator<<(std::ostream& out, const Sink& sink) {
  out << (sink.muted ? "muted" : "unmuted");
  for (std::size_t channel = 0; channel < sink.volumes.size(); ++channel) {
    out << " " << sink.volumes[channel] << " (" << sink.percents[channel] << " %)";
  }
  return out;
}

// Standard error into a file while the object lives, readable at any moment.
class StandardErrorFile {
 public:
  explicit StandardErrorFile(std::filesystem::path file) : file_(std::move(file)) {
    // What was buffered before belongs to the old standard error, so it goes out before the
    // switch.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int written = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Descriptor 2 now refers to the file by itself, so the first descriptor can be closed.
    dup2(written, STDERR_FILENO);
    close(written);
  }
  ~StandardErrorFile() {
    // Pushes the last buffered text into the file before descriptor 2 goes back to where it
    // pointed.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StandardErrorFile(const StandardErrorFile&) = delete;
  StandardErrorFile& operator=(const StandardErrorFile&) = delete;

  std::string Text() const {
    // Opened anew at each call, so it reads from the start and sees what was added since the last
    // one.
    std::ifstream in(file_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

class PulseOutputLoudnessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()) << "the test's sound server did not start"; }

  // The address is copied into the callback, which is kept after this call returns. Tests that
  // read the sink once, right after the object's end, use the long default wait; those that pass
  // kCloseWait poll after the close instead.
  std::unique_ptr<ThreadedOutputLoudness> Open(std::chrono::milliseconds close_wait = kPatience) {
    return std::make_unique<ThreadedOutputLoudness>(
        [address = server_.address()] { return ConnectPulseOutput(address); }, close_wait);
  }

  int Pactl(const std::vector<std::string>& arguments, std::string* output = nullptr) const {
    std::vector<std::string> command = {"pactl", "--server=" + server_.address()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProgram(command, output);
  }
  // One volume applies to every channel, a list gives one for each. An ASSERT that fails here
  // leaves only this helper, and the test itself goes on.
  void SetSink(bool muted, const std::vector<std::string>& volumes) const {
    ASSERT_EQ(Pactl({"set-sink-mute", PrivateSoundServer::kSink, muted ? "1" : "0"}), 0);
    std::vector<std::string> arguments = {"set-sink-volume", PrivateSoundServer::kSink};
    arguments.insert(arguments.end(), volumes.begin(), volumes.end());
    ASSERT_EQ(Pactl(arguments), 0);
  }
  Sink ReadSink() const {
    Sink sink;
    std::string mute;
    std::string volume;
    // The exit status is not looked at: when pactl prints nothing, the sink comes back unmuted and
    // without channels, which matches none of the expected percents.
    Pactl({"get-sink-mute", PrivateSoundServer::kSink}, &mute);
    Pactl({"get-sink-volume", PrivateSoundServer::kSink}, &volume);
    sink.muted = mute.find("Mute: yes") != std::string::npos;
    // "Volume: front-left: 19661 /  30% / -31.37 dB,   front-right: ..."
    static const std::regex channel(R"((\d+) /\s*(\d+)%)");
    const std::string first_line = volume.substr(0, volume.find('\n'));
    // Each match is one channel: "19661 /  30%" gives the volume 19661 and the percent 30. The
    // decibels do not match, as no slash and percent sign follow them.
    for (auto match = std::sregex_iterator(first_line.begin(), first_line.end(), channel);
         match != std::sregex_iterator(); ++match) {
      sink.volumes.push_back(std::stol((*match)[1]));
      sink.percents.push_back(std::stoi((*match)[2]));
    }
    return sink;
  }
  // Compares whole percents and not units, since the level asked for is a fraction: 0.8 is
  // expected as 80.
  bool SinkBecomes(bool muted, const std::vector<int>& percents) const {
    return Eventually(
        [&] {
          const Sink sink = ReadSink();
          return sink.muted == muted && sink.percents == percents;
        },
        kPatience);
  }
  // The clients connected to the server, apart from pactl itself.
  int ClockClients() const {
    std::string clients;
    Pactl({"list", "clients"}, &clients);
    int count = 0;
    // Stepping one past each match makes the next search find the following client and not the
    // same one again.
    for (std::size_t at = 0;
         (at = clients.find("application.name = \"Tockwell\"", at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  }
  static int Threads() {
    // Linux keeps one entry here for each thread of the process, the main one included, so tests
    // compare with an earlier count.
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
  }

  // Declared before the server, which takes its path from it; in the reverse order of destruction
  // the server goes first and the folder after it.
  testing::TempFolder folder_;
  PrivateSoundServer server_{folder_.path() / "server"};
};

TEST_F(PulseOutputLoudnessTest, TheRingIsHeardAndTheSinkIsPutBackAsItWas) {
  struct Row {
    const char* name;
    bool muted;
    std::vector<std::string> volumes;
    double level;
    bool muted_in_ring;
    std::vector<int> percents_in_ring;
    // What the user sets during the ring, which stays.
    std::optional<std::string> user_volume = std::nullopt;
  };
  // The level is reached by the loudest channel and the others keep their ratio: 40 % and 20 % at
  // level 0.8 become 80 % and 40 %. A sink already above the level is not lowered, so 90 % stays.
  const Row rows[] = {
      {"a muted sink is unmuted for the ring", true, {"100%"}, 0.8, false, {100, 100}},
      {"a quiet sink is raised", false, {"30%"}, 0.8, false, {80, 80}},
      {"muted and quiet", true, {"30%"}, 0.8, false, {80, 80}},
      {"a loud sink is left alone", false, {"90%"}, 0.8, false, {90, 90}},
      {"the balance stays", false, {"40%", "20%"}, 0.8, false, {80, 40}},
      {"the user's volume during the ring stays", false, {"30%"}, 0.8, false, {80, 80}, "50%"},
      {"the user's volume stays, the mute goes back", true, {"30%"}, 0.8, false, {80, 80}, "50%"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetSink(row.muted, row.volumes);
    // Read back from the server and not taken from the row, so that the comparison is in the
    // server's exact units.
    Sink expected_after = ReadSink();
    {
      auto loudness = Open();
      loudness->Raise(row.level);
      EXPECT_TRUE(SinkBecomes(row.muted_in_ring, row.percents_in_ring)) << ReadSink();
      if (row.user_volume) {
        ASSERT_EQ(Pactl({"set-sink-volume", PrivateSoundServer::kSink, *row.user_volume}), 0);
        // Only the volumes are replaced: the mute from before the ring is still expected back,
        // which the last row shows with a sink that was muted.
        expected_after.volumes = ReadSink().volumes;
      }
      loudness->Restore();
    }
    EXPECT_EQ(ReadSink(), expected_after);
  }
}

TEST_F(PulseOutputLoudnessTest, AClockThatDoesNotRingHoldsNoConnectionAndNoThread) {
  SetSink(true, {"30%"});
  const Sink before = ReadSink();
  // Counted before the object exists, so that a thread it starts shows up as a difference.
  const int threads = Threads();
  auto loudness = Open();
  loudness->Raise(0.8);
  // Wait until the raise is heard; before that the connection and the thread may not be there yet
  // to be counted.
  ASSERT_TRUE(SinkBecomes(false, {80, 80}));
  EXPECT_EQ(ClockClients(), 1);
  EXPECT_EQ(Threads(), threads + 1);
  loudness->Restore();
  // The object is still alive here, so it is Restore and not the destructor that lets go of both.
  EXPECT_TRUE(Eventually([&] { return ClockClients() == 0 && Threads() == threads; }, kPatience))
      << ClockClients() << " connections, " << Threads() - threads << " threads left";
  EXPECT_EQ(ReadSink(), before);
}

TEST_F(PulseOutputLoudnessTest, RaiseAndRestoreAtOnceLeaveTheSinkAsItWas) {
  SetSink(true, {"30%"});
  const Sink before = ReadSink();
  {
    auto loudness = Open();
    // Nothing waits between the calls, so a Restore may overtake the thread at any point of its
    // Raise; five rounds give several such chances.
    for (int ring = 0; ring < 5; ++ring) {
      loudness->Raise(0.8);
      loudness->Restore();
    }
  }
  EXPECT_EQ(ReadSink(), before);
}

TEST_F(PulseOutputLoudnessTest, TheCloseWhileRaisedPutsTheSinkBack) {
  SetSink(true, {"30%"});
  const Sink before = ReadSink();
  auto loudness = Open(ThreadedOutputLoudness::kCloseWait);
  loudness->Raise(0.8);
  ASSERT_TRUE(SinkBecomes(false, {80, 80}));
  // No Restore was called, so the destructor has to see to it. The sink is polled because the
  // close may return before the thread is done.
  loudness.reset();
  EXPECT_TRUE(Eventually([&] { return ReadSink() == before; }, kPatience)) << ReadSink();
}

TEST_F(PulseOutputLoudnessTest, NoServerIsOneLineOnStandardErrorAndTheClockGoesOn) {
  // A socket path where nobody listens. The connection below is opened without an address, so the
  // client library takes the server from this variable.
  const testing::ScopedEnvironment nowhere("PULSE_SERVER",
                                           "unix:" + (folder_.path() / "nowhere").string());
  // Outlives the block below, so that it also catches what is printed while the object closes.
  const StandardErrorFile printed(folder_.path() / "stderr");
  {
    ThreadedOutputLoudness loudness([] { return ConnectPulseOutput(); }, kPatience);
    loudness.Raise(0.8);
    // A Restore that came before the thread got to the Raise would ask nothing at all.
    ASSERT_TRUE(Eventually([&] { return !printed.Text().empty(); }, kPatience));
    loudness.Restore();
  }
  // The pattern has to match the whole text and allows a line break only at its end, so a second
  // line would fail it.
  EXPECT_TRUE(std::regex_match(
      printed.Text(), std::regex("MFCTockwell: the sound output was not raised for the "
                                 "alarm: the sound server could not be reached: [^\n]+\n")))
      << printed.Text();
}

TEST_F(PulseOutputLoudnessTest, AServerThatStoppedAnsweringDoesNotHoldUpTheClose) {
  SetSink(true, {"30%"});
  const Sink before = ReadSink();
  const int threads = Threads();
  {
    auto loudness = Open(ThreadedOutputLoudness::kCloseWait);
    loudness->Raise(0.8);
    // The sink has to be raised before the server freezes, or there would be nothing to put back.
    ASSERT_TRUE(SinkBecomes(false, {80, 80}));
    server_.Freeze();
  }
  // Closed while the server is still frozen; the thread puts the sink back once it answers.
  server_.Resume();
  // Once the thread has ended its work is over, so a single reading of the sink is enough below.
  EXPECT_TRUE(Eventually([&] { return Threads() == threads; }, kPatience));
  EXPECT_EQ(ReadSink(), before);
}

}  // namespace
}  // namespace tockwell
