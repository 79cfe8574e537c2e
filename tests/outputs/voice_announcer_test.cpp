#include "outputs/voice_announcer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/tockwell_error.h"
#include "tests/outputs/child_process.h"
#include "tests/outputs/scoped_environment.h"
#include "tests/outputs/sound_capture.h"
#include "tests/outputs/test_files.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char16_t kLongText[] =
    u"It is eight hours. The alarm will ring at half past seven tomorrow morning, on Monday.";

long OpenDescriptorCount() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return std::distance(begin(fds), end(fds));
}

// The speech service speaks into the session's shared sink; these tests hold its lock.
class VoiceAnnouncerTest : public ::testing::Test {
 protected:
  testing::SinkRecorder Record() {
    return testing::SinkRecorder(std::string(std::getenv("TOCKWELL_TEST_SINK")) + ".monitor",
                                 folder_.path() / ("heard" + std::to_string(++recordings_)));
  }

  testing::TempFolder folder_;
  int recordings_ = 0;
};

TEST_F(VoiceAnnouncerTest, SpeaksPlainTextWithoutWaitingForTheVoice) {
  VoiceAnnouncer voice;
  // As markup the second text would be malformed and say nothing.
  for (const std::u16string text : {u"8 hours.", u"<speak>1 < 2 & 3 > 0</speak>"}) {
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    testing::SinkRecorder recorder = Record();
    const Clock::time_point began = Clock::now();
    voice.Speak(text);
    const double speak_seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::this_thread::sleep_for(4s);
    const testing::Recording heard = recorder.Finish();

    EXPECT_GT(heard.SoundSpan(), 0.3);
    // Had Speak waited for the voice, it would have lasted at least as long as the speech.
    EXPECT_LT(speak_seconds, heard.SoundSpan());
  }
}

TEST_F(VoiceAnnouncerTest, SecondSpeakCutsOffTheFirst) {
  VoiceAnnouncer voice;
  testing::SinkRecorder alone_recorder = Record();
  voice.Speak(kLongText);
  std::this_thread::sleep_for(9s);
  const double alone = alone_recorder.Finish().SoundSpan();
  ASSERT_GT(alone, 3.0);

  testing::SinkRecorder both_recorder = Record();
  voice.Speak(kLongText);
  std::this_thread::sleep_for(300ms);
  voice.Speak(u"9 hours.");
  std::this_thread::sleep_for(9s);
  const double both = both_recorder.Finish().SoundSpan();

  EXPECT_GT(both, 0.5);
  EXPECT_LT(both, alone) << "the long text was spoken in full";
}

TEST_F(VoiceAnnouncerTest, TextThatCannotBeSpokenRaisesInvalidArgument) {
  VoiceAnnouncer voice;
  const struct {
    const char* what;
    std::u16string text;
  } cases[] = {
      {"empty", u""},
      {"unpaired surrogate", u"8 hours\xD800."},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    testing::SinkRecorder recorder = Record();
    try {
      voice.Speak(bad.text);
      ADD_FAILURE() << "Speak did not raise";
    } catch (const TockwellError& error) {
      EXPECT_EQ(error.code(), kResultInvalidArgument);
    }
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(recorder.Finish().IsSilent());
  }
}

TEST_F(VoiceAnnouncerTest, WithoutServiceConstructionRaisesAndHoldsNothing) {
  // Autospawn serves only the default address, and this one has no server behind it.
  testing::ScopedEnvironment address("SPEECHD_ADDRESS",
                                     "unix_socket:" + (folder_.path() / "none.sock").string());
  testing::ScopedEnvironment no_spawn("SPEECHD_CMD", "/bin/false");
  const long descriptors = OpenDescriptorCount();

  try {
    VoiceAnnouncer voice;
    ADD_FAILURE() << "construction did not raise";
  } catch (const TockwellError& error) {
    EXPECT_EQ(error.code(), kResultFail);
    EXPECT_NE(std::string(error.what()), "");
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(VoiceAnnouncerTest, ServiceCrashRaisesInsteadOfEndingTheProgram) {
  const std::filesystem::path socket = folder_.path() / "speechd.sock";
  std::filesystem::create_directory(folder_.path() / "log");
  testing::ChildProcess service({"speech-dispatcher", "--run-single", "--timeout", "0",
                                 "--communication-method", "unix_socket", "--socket-path",
                                 socket.string(), "--log-dir", (folder_.path() / "log").string(),
                                 "--pid-file", (folder_.path() / "pid").string()});
  for (int wait = 0; wait < 200 && !std::filesystem::exists(socket); ++wait) {
    std::this_thread::sleep_for(50ms);
  }
  testing::ScopedEnvironment address("SPEECHD_ADDRESS", "unix_socket:" + socket.string());

  VoiceAnnouncer voice;
  voice.Speak(u"8 hours.");
  // A crash: speech-dispatcher can hang in its own shutdown while it speaks.
  service.Stop(SIGKILL);

  // Writing to the closed connection raises SIGPIPE, which by default ends the process.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_THROW(voice.Speak(u"9 hours."), TockwellError);
  }
}

// Debian's espeak-ng module has voices for the project's languages, and none for Klingon.
TEST_F(VoiceAnnouncerTest, SpeaksTheFirstOfItsLanguagesThatTheServiceHasAVoiceFor) {
  const struct {
    std::vector<std::string> languages;
    std::string spoken;
  } rows[] = {
      {{"cs"}, "cs"}, {{"de_DE", "de"}, "de_DE"}, {{"tlh", "fr"}, "fr"}, {{"tlh"}, "en"},
      {{}, "en"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.languages));
    VoiceAnnouncer voice(row.languages);
    EXPECT_EQ(voice.language(), row.spoken);
  }
  // And it speaks, in the voice it chose.
  VoiceAnnouncer czech({"cs"});
  testing::SinkRecorder recorder = Record();
  czech.Speak(u"8 hodin.");
  std::this_thread::sleep_for(3s);
  EXPECT_GT(recorder.Finish().SoundSpan(), 0.3);
}

}  // namespace
}  // namespace tockwell
