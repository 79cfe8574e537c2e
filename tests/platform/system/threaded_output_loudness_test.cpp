/*
 * Checks how an output's volume is raised for a ring and put back afterwards, first as plain
 * calculations and then through ThreadedOutputLoudness. The calculations run as tables over
 * RaisedFor and RestoredFrom. The threaded tests give the class a factory of fake connections that
 * all work on one shared, mutex-guarded system state. A test changes that state to stop answers,
 * refuse a call or end connections, then waits for the output to reach the expected value, since
 * the work is done on another thread.
 */
#include "platform/system/threaded_output_loudness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/tockwell_error.h"
#include "platform/system/output_volume.h"
#include "tests/outputs/eventually.h"

namespace tockwell {

// For GoogleTest's messages, found beside the type.
void PrintTo(const OutputVolume& volume, std::ostream* out) {
  *out << (volume.muted ? "muted" : "unmuted");
  for (const double channel : volume.channels) {
    *out << " " << channel;
  }
}

namespace {

using namespace std::chrono_literals;
using testing::Eventually;

// How long a test lets the thread finish what it was asked: a fake answers at once, but a
// sanitized build on a busy machine may take its time to run the thread at all.
constexpr auto kPatience = 30000ms;

// The loudest channel is brought up to the level and the others keep their ratio to it: {0.5,
// 0.25} at 0.75 is scaled by 1.5 to {0.75, 0.375}. Silent channels have no ratio to keep, so each
// takes the level itself. A level above 1.0 counts as 1.0, and NaN leaves the channels alone but
// still unmutes.
TEST(OutputVolumeTest, RaisedForARing) {
  struct Row {
    const char* name;
    OutputVolume before;
    double level;
    OutputVolume raised;
  };
  const Row rows[] = {
      {"muted at full volume is unmuted", {true, {1.0, 1.0}}, 0.8, {false, {1.0, 1.0}}},
      {"a quiet output is raised", {false, {0.3, 0.3}}, 0.8, {false, {0.8, 0.8}}},
      {"the balance stays", {false, {0.5, 0.25}}, 0.75, {false, {0.75, 0.375}}},
      {"muted and quiet", {true, {0.3}}, 0.8, {false, {0.8}}},
      {"louder than the ring stays", {false, {0.9, 0.5}}, 0.8, {false, {0.9, 0.5}}},
      {"amplified stays", {false, {1.5}}, 1.0, {false, {1.5}}},
      {"all silent", {false, {0.0, 0.0}}, 0.8, {false, {0.8, 0.8}}},
      {"a level above full is full", {false, {0.5}}, 1.7, {false, {1.0}}},
      {"no level raises nothing",
       {true, {0.3}},
       std::numeric_limits<double>::quiet_NaN(),
       {false, {0.3}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RaisedFor(row.before, row.level), row.raised);
  }
}

TEST(OutputVolumeTest, RestoredAfterTheRing) {
  struct Row {
    const char* name;
    OutputVolume before;
    OutputVolume left;
    OutputVolume now;
    OutputVolume restored;
  };
  const Row rows[] = {
      {"both back", {true, {0.3}}, {false, {0.8}}, {false, {0.8}}, {true, {0.3}}},
      {"the user's volume stays, the mute goes back",
       {true, {0.3}},
       {false, {0.8}},
       {false, {0.5}},
       {true, {0.5}}},
      {"rounded by the system, still as the clock left it",
       {false, {0.3}},
       {false, {0.8}},
       {false, {0.80000001192}},
       {false, {0.3}}},
      {"the user's balance stays",
       {false, {0.3, 0.3}},
       {false, {0.8, 0.8}},
       {false, {0.8, 0.6}},
       {false, {0.8, 0.6}}},
      {"muted by the user, the volume goes back",
       {false, {0.3}},
       {false, {0.8}},
       {true, {0.8}},
       {true, {0.3}}},
      {"what the clock did not change is the user's",
       {false, {0.9}},
       {false, {0.9}},
       {true, {0.2}},
       {true, {0.2}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RestoredFrom(row.before, row.left, row.now), row.restored);
  }
}

// The system's one output, as the fake connections reach it.
struct FakeSystem {
  std::mutex mutex;
  std::condition_variable changed;
  OutputVolume output{false, {0.3, 0.3}};
  // While false, every call waits, as a system that stopped answering.
  bool answering = true;
  // The system ended the connections made so far.
  bool ended = false;
  // The calls the system refuses, "SetMute" or "SetChannels".
  std::string refused;
  // Counts the factory's calls, so a test can tell a reconnection from a reused connection.
  int connections = 0;

  // Returns a copy taken under the lock. It also works while answering is false, because a waiting
  // call gives up the mutex.
  OutputVolume Output() {
    const std::lock_guard lock(mutex);
    return output;
  }
  // The change runs with the mutex held, so it must not call Output or Change itself. Waiting
  // calls are woken to look at answering again.
  void Change(const std::function<void(FakeSystem&)>& change) {
    const std::lock_guard lock(mutex);
    change(*this);
    changed.notify_all();
  }
};

class FakeControl final : public OutputControl {
 public:
  explicit FakeControl(std::shared_ptr<FakeSystem> system) : system_(std::move(system)) {}

  bool StillConnected() override {
    return Answer("StillConnected", [](FakeSystem& s) { return !s.ended; });
  }
  // Does not go through Answer, so it neither waits nor can be refused.
  std::string DefaultOutput() override { return "speakers"; }
  OutputVolume Read(const std::string&) override {
    return Answer("Read", [](FakeSystem& s) { return s.output; });
  }
  void SetMute(const std::string&, bool muted) override {
    Answer("SetMute", [muted](FakeSystem& s) { s.output.muted = muted; });
  }
  void SetChannels(const std::string&, const std::vector<double>& channels) override {
    Answer("SetChannels", [&](FakeSystem& s) { s.output.channels = channels; });
  }

 private:
  // Waits for the system to answer, then does the call's work on it.
  template <typename Work>
  auto Answer(const std::string& call, const Work& work)
      -> std::invoke_result_t<Work, FakeSystem&> {
    std::unique_lock lock(system_->mutex);
    system_->changed.wait(lock, [this] { return system_->answering; });
    // Checked after the wait and before the work, so a refused call leaves the output untouched.
    // The lock is released as the exception leaves.
    if (call == system_->refused) {
      throw TockwellError(kResultFail, "the system refused " + call);
    }
    return work(*system_);
  }

  std::shared_ptr<FakeSystem> system_;
};

class ThreadedOutputLoudnessTest : public ::testing::Test {
 protected:
  // With the default wait, closing gives the thread ample time to finish, so tests can check the
  // final output right after the object's scope ends.
  std::unique_ptr<ThreadedOutputLoudness> Open(std::chrono::milliseconds close_wait = kPatience) {
    return std::make_unique<ThreadedOutputLoudness>(
        [system = system_]() -> std::unique_ptr<OutputControl> {
          system->Change([](FakeSystem& s) { ++s.connections; });
          return std::make_unique<FakeControl>(system);
        },
        close_wait);
  }
  bool OutputBecomes(const OutputVolume& wanted) {
    return Eventually([&] { return system_->Output() == wanted; }, kPatience);
  }

  // Shared with the factory and every FakeControl, so it outlives the test if a thread is still
  // using it.
  std::shared_ptr<FakeSystem> system_ = std::make_shared<FakeSystem>();
};

// The 10 ms limit makes the close give up quickly. Restore is not called: closing alone has to ask
// for the output to be put back.
TEST_F(ThreadedOutputLoudnessTest, TheCloseDoesNotWaitForASystemThatStoppedAnswering) {
  auto loudness = Open(10ms);
  loudness->Raise(0.8);
  ASSERT_TRUE(OutputBecomes({false, {0.8, 0.8}}));
  system_->Change([](FakeSystem& s) { s.answering = false; });
  // Returns while the system still does not answer.
  loudness.reset();
  // Still raised, which shows that the close returned before the restoring was done.
  EXPECT_EQ(system_->Output(), (OutputVolume{false, {0.8, 0.8}}));
  system_->Change([](FakeSystem& s) { s.answering = true; });
  EXPECT_TRUE(OutputBecomes({false, {0.3, 0.3}})) << "the thread left alone put nothing back";
}

// The volume is set before the mute is refused, so the raise stops halfway at {true, {0.8}}.
// Restoring must undo that half, and the expected error output holds only the raise's message.
TEST_F(ThreadedOutputLoudnessTest, WhatChangedBeforeARefusalIsPutBack) {
  system_->output = {true, {0.3}};
  system_->refused = "SetMute";
  ::testing::internal::CaptureStderr();
  {
    auto loudness = Open();
    loudness->Raise(0.8);
    ASSERT_TRUE(OutputBecomes({true, {0.8}}));
    loudness->Restore();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "MFCTockwell: the sound output was not raised for the alarm: the system refused "
            "SetMute\n");
  EXPECT_EQ(system_->Output(), (OutputVolume{true, {0.3}}));
}

TEST_F(ThreadedOutputLoudnessTest, AConnectionThatTheSystemEndedIsMadeAgainToPutTheOutputBack) {
  {
    auto loudness = Open();
    loudness->Raise(0.8);
    // Makes sure the first connection has done the raise before it is ended.
    ASSERT_TRUE(OutputBecomes({false, {0.8, 0.8}}));
    system_->Change([](FakeSystem& s) { s.ended = true; });
    loudness->Restore();
  }
  EXPECT_EQ(system_->Output(), (OutputVolume{false, {0.3, 0.3}}));
  // One connection for the raise and a second for putting the output back.
  EXPECT_EQ(system_->connections, 2);
}

// The second raise must keep 0.3 as the value to return to, not the 0.5 it finds. It must also
// take 0.8 as what the ring left, or the current 0.8 would pass for the user's own choice and
// stay.
TEST_F(ThreadedOutputLoudnessTest, ARaiseWhileRaisedStillPutsBackWhatWasThereBeforeTheRing) {
  {
    auto loudness = Open();
    loudness->Raise(0.5);
    ASSERT_TRUE(OutputBecomes({false, {0.5, 0.5}}));
    loudness->Raise(0.8);
    ASSERT_TRUE(OutputBecomes({false, {0.8, 0.8}}));
    loudness->Restore();
  }
  EXPECT_EQ(system_->Output(), (OutputVolume{false, {0.3, 0.3}}));
}

}  // namespace
}  // namespace tockwell
