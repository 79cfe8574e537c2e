#include "wake_requests.h"

#include <gtest/gtest.h>

#include "fake_system_requests.h"

namespace tockwell {
namespace {

using testing::SystemLog;
using Requests = std::vector<std::string>;

constexpr std::chrono::seconds kLead{60};
constexpr TimePoint kRing = 1'000'000;

class WakeRequestsTest : public ::testing::Test {
 protected:
  std::vector<std::string> Take() { return std::exchange(log_->requests, {}); }

  std::shared_ptr<SystemLog> log_ = std::make_shared<SystemLog>();
  WakeRequests wake_{std::make_unique<testing::FakeWakeTimer>(log_),
                     std::make_unique<testing::FakeAwakeHold>(log_), kLead};
};

TEST_F(WakeRequestsTest, AsksOnlyWhenTheNextRingChanges) {
  wake_.Follow(std::nullopt);
  EXPECT_EQ(Take(), Requests{}) << "nothing armed, nothing to withdraw";
  wake_.Follow(kRing);
  EXPECT_EQ(Take(), Requests{"Arm 999940"});
  wake_.Follow(kRing);
  EXPECT_EQ(Take(), Requests{}) << "the same ring at every tick asks nothing";
  wake_.Follow(kRing + 3600);
  EXPECT_EQ(Take(), Requests{"Arm 1003540"});
  wake_.Follow(std::nullopt);
  EXPECT_EQ(Take(), Requests{"Cancel"});
  wake_.Follow(kRing);
  wake_.Withdraw();
  EXPECT_EQ(Take(), (Requests{"Arm 999940", "Cancel"}));
}

TEST_F(WakeRequestsTest, ClosingWithdrawsTheWakeAndTheHold) {
  auto log = std::make_shared<SystemLog>();
  {
    WakeRequests wake(std::make_unique<testing::FakeWakeTimer>(log),
                      std::make_unique<testing::FakeAwakeHold>(log), kLead);
    wake.Follow(kRing);
    wake.Ringing(true);
  }
  EXPECT_EQ(log->requests, (Requests{"Arm 999940", "Hold system+display", "Hold none", "Cancel"}));
}

// The computer that was woken must not fall asleep again before the ring, and nothing is held
// while the clock waits idle.
TEST_F(WakeRequestsTest, HoldsTheComputerFromTheWakeUntilTheRingEnds) {
  wake_.Follow(kRing);
  Take();
  const struct {
    const char* when;
    TimePoint now;
    std::optional<bool> ringing;
    Requests expected;
  } steps[] = {
      {"an hour before", kRing - 3600, {}, {}},
      {"at the wake", kRing - 60, {}, {"Hold system"}},
      {"just before the ring", kRing - 1, {}, {}},
      {"the sound starts", kRing, true, {"Hold system+display"}},
      {"while it rings", kRing + 30, {}, {}},
      {"the sound stops", kRing + 31, false, {"Hold none"}},
      {"after the ring", kRing + 32, {}, {}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.when);
    if (step.ringing) {
      wake_.Ringing(*step.ringing);
    }
    wake_.Tick(step.now);
    EXPECT_EQ(Take(), step.expected);
  }
}

// A refusal is told to the user who has just switched the alarm on, and whenever the system's
// answer turns from armed to refused (a new request after a ring, retries that ran out); never
// twice for one answer, and never at the start, which the user did not ask for.
TEST_F(WakeRequestsTest, TellsARefusalOncePerChangeOfTheAnswer) {
  const WakeTimer::Report armed{};
  const WakeTimer::Report refused{WakeTimer::Outcome::kRefused, u"no wake timers here"};
  const struct {
    const char* what;
    bool switched_on;
    WakeTimer::Report answer;
    std::optional<std::u16string> told;
  } steps[] = {
      {"refused at the start", false, refused, std::nullopt},
      {"refused again", false, refused, std::nullopt},
      {"refused to the user who switched the alarm on", true, refused, refused.reason},
      {"refused once more", false, refused, std::nullopt},
      {"armed", false, armed, std::nullopt},
      {"refused after an armed answer", false, refused, refused.reason},
      {"refused after that", false, refused, std::nullopt},
      {"armed to the user who switched the alarm on", true, armed, std::nullopt},
      {"refused after a ring", false, refused, refused.reason},
  };
  TimePoint ring = kRing;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    log_->next_answer = step.answer;
    if (step.switched_on) {
      wake_.AnnounceNextAnswer();
    }
    ring += 60;
    wake_.Follow(ring);
    EXPECT_EQ(Take(), Requests{"Arm " + std::to_string(ring - kLead.count())});
    EXPECT_EQ(wake_.Tick(kRing - 7200), step.told);
  }
}

// The alarm switched off before the system answered: the answer is to a request that no longer
// stands, and both real timers drop it.
TEST_F(WakeRequestsTest, AnAnswerToAWithdrawnRequestIsNeverTold) {
  wake_.Follow(kRing);
  EXPECT_EQ(wake_.Tick(kRing - 7200), std::nullopt) << "armed";
  log_->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no wake timers here"};
  wake_.Follow(kRing + 60);
  wake_.Follow(std::nullopt);
  EXPECT_EQ(Take(), (Requests{"Arm 999940", "Arm 1000000", "Cancel"}));
  EXPECT_EQ(wake_.Tick(kRing - 7199), std::nullopt);
}

// Switched on, the user is told the answer to a request for the same ring too.
TEST_F(WakeRequestsTest, AsksAgainForTheSameRingWhenTheAlarmIsSwitchedOn) {
  log_->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no wake timers here"};
  wake_.Follow(kRing);
  EXPECT_EQ(wake_.Tick(kRing - 7200), std::nullopt);
  wake_.AnnounceNextAnswer();
  wake_.Follow(kRing);
  EXPECT_EQ(Take(), (Requests{"Arm 999940", "Arm 999940"}));
  EXPECT_EQ(wake_.Tick(kRing - 7199), std::u16string(u"no wake timers here"));
}

// A system that offers only one of the two requests still gets that one, in full.
TEST(WakeRequestsWithoutSystem, DoesWithoutATimerOrAHoldAndKeepsTheOther) {
  const struct {
    const char* name;
    bool timer;
    bool hold;
    Requests expected;
  } rows[] = {
      {"neither", false, false, {}},
      {"no hold", true, false, {"Arm 999940", "Cancel"}},
      {"no timer", false, true, {"Hold system", "Hold system+display", "Hold none"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto log = std::make_shared<SystemLog>();
    log->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no wake timers here"};
    WakeRequests wake(row.timer ? std::make_unique<testing::FakeWakeTimer>(log) : nullptr,
                      row.hold ? std::make_unique<testing::FakeAwakeHold>(log) : nullptr, kLead);
    wake.AnnounceNextAnswer();
    wake.Follow(kRing);
    const std::optional<std::u16string> told = wake.Tick(kRing - 30);
    EXPECT_EQ(told.has_value(), row.timer) << "the refusal reaches the user who switched it on";
    wake.Ringing(true);
    wake.Withdraw();
    EXPECT_EQ(log->requests, row.expected);
  }
}

}  // namespace
}  // namespace tockwell
