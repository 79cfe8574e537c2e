#include "clock/wake_requests.h"

#include <gtest/gtest.h>

#include "tests/clock/fake_system_requests.h"

namespace tockwell {
namespace {

using testing::SystemLog;
using Requests = std::vector<std::string>;

constexpr std::chrono::seconds kLead{60};
constexpr TimePoint kRing = 1'000'000;

// The alarm's own ring, or none, followed two hours before it.
void FollowRing(WakeRequests& wake, std::optional<TimePoint> ring) {
  wake.Follow(ring ? std::optional(SystemStart{SystemStart::Ring::kAlarm, *ring}) : std::nullopt,
              kRing - 7200);
}

class WakeRequestsTest : public ::testing::Test {
 protected:
  std::vector<std::string> Take() { return std::exchange(log_->requests, {}); }

  std::shared_ptr<SystemLog> log_ = std::make_shared<SystemLog>();
  WakeRequests wake_{std::make_unique<testing::FakeWakeTimer>(log_),
                     std::make_unique<testing::FakeAwakeHold>(log_), kLead};
};

TEST_F(WakeRequestsTest, AsksOnlyWhenTheNextRingChanges) {
  FollowRing(wake_, std::nullopt);
  EXPECT_EQ(Take(), Requests{"Cancel"}) << "a request of an earlier clock may stand";
  FollowRing(wake_, std::nullopt);
  EXPECT_EQ(Take(), Requests{}) << "nothing armed since, nothing to withdraw";
  FollowRing(wake_, kRing);
  EXPECT_EQ(Take(), Requests{"Arm 999940"});
  FollowRing(wake_, kRing);
  EXPECT_EQ(Take(), Requests{}) << "the same ring at every tick asks nothing";
  FollowRing(wake_, kRing + 3600);
  EXPECT_EQ(Take(), Requests{"Arm 1003540"});
  FollowRing(wake_, std::nullopt);
  EXPECT_EQ(Take(), Requests{"Cancel"});
  FollowRing(wake_, kRing);
  wake_.Release();
  EXPECT_EQ(Take(), (Requests{"Arm 999940"})) << "the close leaves the request with the system";
}

// The first answer of a new clock, for the same ring as the request that an earlier one left.
TEST_F(WakeRequestsTest, TheFirstFollowAsksEvenForTheRingAlreadyRequested) {
  FollowRing(wake_, kRing);
  wake_.Release();
  auto log = std::make_shared<SystemLog>();
  WakeRequests next(std::make_unique<testing::FakeWakeTimer>(log), nullptr, kLead);
  FollowRing(next, kRing);
  FollowRing(next, kRing);
  EXPECT_EQ(log->requests, Requests{"Arm 999940"});
}

TEST_F(WakeRequestsTest, ClosingLetsGoOfTheHoldAndKeepsTheRequest) {
  auto log = std::make_shared<SystemLog>();
  {
    WakeRequests wake(std::make_unique<testing::FakeWakeTimer>(log),
                      std::make_unique<testing::FakeAwakeHold>(log), kLead);
    FollowRing(wake, kRing);
    wake.Ringing(true);
  }
  EXPECT_EQ(log->requests, (Requests{"Arm 999940", "Hold system+display", "Hold none"}));
}

// The close tells the user only where the alarm is on and the system will not keep it.
TEST(WakeRequestsBeyondTheClock, HeldOnlyByASystemThatKeepsTheRequestOfAnAlarmThatIsOn) {
  const struct {
    const char* name;
    bool timer;
    bool outlives;
    std::optional<TimePoint> next_ring;
    bool held;
  } rows[] = {
      {"kept by the system", true, true, kRing, true},
      {"a timer of the program's own", true, false, kRing, false},
      {"no timer at all", false, true, kRing, false},
      {"the alarm off", true, true, std::nullopt, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto log = std::make_shared<SystemLog>();
    log->outlives_the_clock = row.outlives;
    WakeRequests wake(row.timer ? std::make_unique<testing::FakeWakeTimer>(log) : nullptr, nullptr,
                      kLead);
    FollowRing(wake, row.next_ring);
    EXPECT_EQ(wake.HeldBeyondTheClock(), row.held);
  }
}

// The computer that was woken must not fall asleep again before the ring, and nothing is held
// while the clock waits idle.
TEST_F(WakeRequestsTest, HoldsTheComputerFromTheWakeUntilTheRingEnds) {
  FollowRing(wake_, kRing);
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
    FollowRing(wake_, ring);
    EXPECT_EQ(Take(), Requests{"Arm " + std::to_string(ring - kLead.count())});
    EXPECT_EQ(wake_.Tick(kRing - 7200), step.told);
  }
}

// The alarm switched off before the system answered: the answer is to a request that no longer
// stands, and both real timers drop it.
TEST_F(WakeRequestsTest, AnAnswerToAWithdrawnRequestIsNeverTold) {
  FollowRing(wake_, kRing);
  EXPECT_EQ(wake_.Tick(kRing - 7200), std::nullopt) << "armed";
  log_->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no wake timers here"};
  FollowRing(wake_, kRing + 60);
  FollowRing(wake_, std::nullopt);
  EXPECT_EQ(Take(), (Requests{"Arm 999940", "Arm 1000000", "Cancel"}));
  EXPECT_EQ(wake_.Tick(kRing - 7199), std::nullopt);
}

// Switched on, the user is told the answer to a request for the same ring too.
TEST_F(WakeRequestsTest, AsksAgainForTheSameRingWhenTheAlarmIsSwitchedOn) {
  log_->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no wake timers here"};
  FollowRing(wake_, kRing);
  EXPECT_EQ(wake_.Tick(kRing - 7200), std::nullopt);
  wake_.AnnounceNextAnswer();
  FollowRing(wake_, kRing);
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
      {"no hold", true, false, {"Arm 999940"}},
      {"no timer", false, true, {"Hold system", "Hold system+display", "Hold none"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto log = std::make_shared<SystemLog>();
    log->next_answer = WakeTimer::Report{WakeTimer::Outcome::kRefused, u"no wake timers here"};
    WakeRequests wake(row.timer ? std::make_unique<testing::FakeWakeTimer>(log) : nullptr,
                      row.hold ? std::make_unique<testing::FakeAwakeHold>(log) : nullptr, kLead);
    wake.AnnounceNextAnswer();
    FollowRing(wake, kRing);
    const std::optional<std::u16string> told = wake.Tick(kRing - 30);
    EXPECT_EQ(told.has_value(), row.timer) << "the refusal reaches the user who switched it on";
    wake.Ringing(true);
    wake.Release();
    EXPECT_EQ(log->requests, row.expected);
  }
}

}  // namespace
}  // namespace tockwell
