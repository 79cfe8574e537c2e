#include "clock/alarm_ring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/clock/fake_outputs.h"

namespace tockwell::testing {
namespace {

using Changes = std::vector<std::string>;

const char* NameOf(RingPhase phase) {
  switch (phase) {
    case RingPhase::kIdle:
      return "idle";
    case RingPhase::kStarting:
      return "starting";
    case RingPhase::kSoundingFile:
      return "file";
    case RingPhase::kSoundingTone:
      return "tone";
    case RingPhase::kLost:
      return "lost";
    case RingPhase::kSnoozed:
      return "snoozed";
  }
  return "?";
}

// Each change as "was>now", with the first words of its message.
class RecordingListener final : public RingListener {
 public:
  void RingChanged(const RingChange& change) override {
    std::string line = std::string(NameOf(change.was)) + ">" + NameOf(change.now);
    if (!change.message.empty()) {
      const std::u16string words(change.message.substr(0, change.message.find(u'.')));
      line += ": " + *ToUtf8(words);
    }
    changes.push_back(line);
  }

  Changes changes;
};

class AlarmRingTest : public ::testing::Test {
 protected:
  AlarmRingTest() { ring_.Open(std::make_unique<FakeSound>(log_)); }

  Changes Take() { return std::exchange(listener_.changes, {}); }

  std::shared_ptr<OutputLog> log_ = std::make_shared<OutputLog>();
  RecordingListener listener_;
  AlarmRing ring_{listener_};
};

// What the sound says at each run after the start, and each change it makes, told once.
TEST_F(AlarmRingTest, FollowsTheSoundAndTellsEachChangeOnce) {
  const std::string file_fails = "Unrecognized sound file format";
  const std::string no_device = "No sound device could be opened";
  const struct {
    const char* name;
    std::vector<SoundStatus> statuses;
    Changes changes;  // after "idle>starting"
    bool start_failed;
  } rows[] = {
      {"plays", {SoundStatus::kStarting, SoundStatus::kPlaying}, {"starting>file"}, false},
      {"the tone in the file's place, reopened on the way",
       {SoundStatus::kPlayingTone, SoundStatus::kStarting, SoundStatus::kPlayingTone},
       {"starting>tone: " + file_fails},
       false},
      {"the file, then the tone",
       {SoundStatus::kPlaying, SoundStatus::kPlayingTone},
       {"starting>file", "file>tone: " + file_fails},
       false},
      {"lost, back, lost again",
       {SoundStatus::kPlaying, SoundStatus::kStarting, SoundStatus::kNoDevice,
        SoundStatus::kUnplayableFile, SoundStatus::kPlaying, SoundStatus::kNoDevice},
       {"starting>file", "file>lost: " + no_device, "lost>file", "file>lost: " + no_device},
       false},
      {"no device", {SoundStatus::kNoDevice}, {"starting>idle: " + no_device}, true},
      {"a file that fails, then the tone after all",
       {SoundStatus::kUnplayableFile, SoundStatus::kPlayingTone},
       {"starting>idle: " + file_fails, "idle>tone"},
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ring_.Stop();
    Take();
    ASSERT_TRUE(ring_.Start(u"bell.mp3", 100, 100));
    EXPECT_EQ(Take(), Changes{"idle>starting"});
    bool failed = false;
    for (const SoundStatus status : row.statuses) {
      log_->sound_status = status;
      failed = !ring_.Follow() || failed;
    }
    EXPECT_EQ(Take(), row.changes);
    EXPECT_EQ(failed, row.start_failed);
  }
}

TEST_F(AlarmRingTest, SnoozeSilencesUntilItEndsAndAnyStartEndsIt) {
  EXPECT_TRUE(ring_.Start(u"bell.mp3", 100, 100));
  ring_.Follow();
  Take();
  ring_.Snooze(700);
  EXPECT_EQ(Take(), Changes{"file>snoozed"});
  EXPECT_EQ(ring_.snoozed_until(), 700);
  ring_.Follow();
  ring_.Snooze(800);
  EXPECT_EQ(Take(), Changes{}) << "a silent alarm is not snoozed";

  EXPECT_TRUE(ring_.Start(u"other.mp3", 200, 200));
  EXPECT_EQ(Take(), (Changes{"snoozed>idle", "idle>starting"}));
  EXPECT_EQ(ring_.snoozed_until(), std::nullopt);
  EXPECT_EQ(ring_.file(), u"other.mp3");
  EXPECT_EQ(ring_.due(), 200);

  ring_.Snooze(900);
  ring_.Close();
  EXPECT_EQ(Take(), (Changes{"starting>snoozed", "snoozed>idle"})) << "closing forgets it";
}

}  // namespace
}  // namespace tockwell::testing
