/*
 * Checks how ring, silence and quit requests are handed to a player's thread, and how a status is
 * derived from the latest of them. The tests mostly play the thread's part themselves: they take a
 * request, then publish a stage under its number. That number ties each stage to its request, so
 * news about a superseded one changes nothing. Status takes the moment to judge as an argument, so
 * deadlines are tested without waiting for them.
 */
#include "outputs/player_requests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>

namespace tockwell {

// GoogleTest finds this by argument-dependent lookup, so it stands in the enum's own namespace,
// not in the unnamed one. The names are indexed by the enum's value and must keep its order.
void PrintTo(PlayerStatus status, std::ostream* out) {
  constexpr const char* kNames[] = {"kSilent",      "kStarting",       "kPlaying",
                                    "kPlayingTone", "kUnplayableFile", "kNoDevice"};
  *out << kNames[static_cast<int>(status)];
}

namespace {

using namespace std::chrono_literals;
using Clock = PlayerRequests::Clock;
using Request = PlayerRequests::Request;

// The latest request, as the player's thread takes it.
Request Take(PlayerRequests& requests) {
  // Zero stands for no request served so far, and the zero wait means the request must already be
  // there. A missing one fails the expectation, and the default Request lets the test go on.
  std::optional<Request> latest = requests.AwaitNewer(0, 0ms);
  EXPECT_TRUE(latest.has_value());
  return latest.value_or(Request());
}

// Needs Init first, or the ring is refused. The number of the request returned is what Publish and
// Restart take.
Request RingAndTake(PlayerRequests& requests) {
  EXPECT_TRUE(requests.Ring("/alarm.mp3"));
  return Take(requests);
}

TEST(PlayerRequestsTest, StatusIsOfTheLatestRequestJudgedAgainstItsDeadline) {
  // Each row's steps run once; the two statuses then judge the same state before and after its
  // deadline.
  const struct {
    const char* what;
    std::function<void(PlayerRequests&)> steps;
    PlayerStatus on_time;
    PlayerStatus late;
  } cases[] = {
      {"nothing asked", [](PlayerRequests&) {}, PlayerStatus::kSilent, PlayerStatus::kSilent},
      {"ring before Init",
       [](PlayerRequests& requests) { EXPECT_FALSE(requests.Ring("/alarm.mp3")); },
       PlayerStatus::kSilent, PlayerStatus::kSilent},
      {"ring after Quit",
       [](PlayerRequests& requests) {
         requests.Init();
         requests.Quit();
         // A second Init does not undo Quit: the ring below is still refused.
         requests.Init();
         EXPECT_FALSE(requests.Ring("/alarm.mp3"));
       },
       PlayerStatus::kSilent, PlayerStatus::kSilent},
      {"queued",
       [](PlayerRequests& requests) {
         requests.Init();
         // Nothing takes this ring, so once the deadline has passed it reads the same as a device
         // that did not open.
         requests.Ring("/alarm.mp3");
       },
       PlayerStatus::kStarting, PlayerStatus::kNoDevice},
      {"opening the device",
       [](PlayerRequests& requests) {
         requests.Init();
         requests.Publish(RingAndTake(requests).number, PlayerStage::kOpeningDevice);
       },
       PlayerStatus::kStarting, PlayerStatus::kNoDevice},
      // The thread gives up on the file by itself at the deadline.
      {"checking the file",
       [](PlayerRequests& requests) {
         requests.Init();
         requests.Publish(RingAndTake(requests).number, PlayerStage::kCheckingFile);
       },
       PlayerStatus::kStarting, PlayerStatus::kStarting},
      {"loading the file",
       [](PlayerRequests& requests) {
         requests.Init();
         // A deadline missed while loading is laid to the file, not to the device.
         requests.Publish(RingAndTake(requests).number, PlayerStage::kLoadingFile);
       },
       PlayerStatus::kStarting, PlayerStatus::kUnplayableFile},
      {"playing",
       [](PlayerRequests& requests) {
         requests.Init();
         // Once playing is published the deadline no longer counts, so even an hour later the
         // status holds.
         requests.Publish(RingAndTake(requests).number, PlayerStage::kPlaying);
       },
       PlayerStatus::kPlaying, PlayerStatus::kPlaying},
      {"stopped while playing",
       [](PlayerRequests& requests) {
         requests.Init();
         requests.Publish(RingAndTake(requests).number, PlayerStage::kPlaying);
         // The status turns silent at once, without waiting for the thread to publish anything.
         requests.Silence();
       },
       PlayerStatus::kSilent, PlayerStatus::kSilent},
      {"reached after Stop",
       [](PlayerRequests& requests) {
         requests.Init();
         const Request rung = RingAndTake(requests);
         requests.Silence();
         // This number belongs to a request that Silence has replaced, so the stage is ignored and
         // the stopped ring does not show as playing.
         requests.Publish(rung.number, PlayerStage::kPlaying);
       },
       PlayerStatus::kSilent, PlayerStatus::kSilent},
      {"reached for the ring before",
       [](PlayerRequests& requests) {
         requests.Init();
         const Request first = RingAndTake(requests);
         requests.Ring("/other.mp3");
         // The second ring has a number of its own and has reached no stage yet, so the status
         // stays that of a queued ring.
         requests.Publish(first.number, PlayerStage::kPlaying);
       },
       PlayerStatus::kStarting, PlayerStatus::kNoDevice},
      {"lost stream restarted",
       [](PlayerRequests& requests) {
         requests.Init();
         const Request rung = RingAndTake(requests);
         requests.Publish(rung.number, PlayerStage::kPlaying);
         // A restart puts a playing ring back to starting under a new deadline, which can be
         // missed like the first.
         EXPECT_TRUE(requests.Restart(rung.number).has_value());
       },
       PlayerStatus::kStarting, PlayerStatus::kNoDevice},
      {"lost stream of a stopped ring",
       [](PlayerRequests& requests) {
         requests.Init();
         const Request rung = RingAndTake(requests);
         requests.Publish(rung.number, PlayerStage::kPlaying);
         requests.Silence();
         // The empty result tells the thread not to reopen a stream for a ring that has been
         // stopped.
         EXPECT_FALSE(requests.Restart(rung.number).has_value());
       },
       PlayerStatus::kSilent, PlayerStatus::kSilent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerRequests requests;
    // Every deadline is at least two seconds after this; none is an hour after.
    const Clock::time_point began = Clock::now();
    c.steps(requests);
    EXPECT_EQ(requests.Status(began), c.on_time);
    EXPECT_EQ(requests.Status(began + 1h), c.late);
  }
}

TEST(PlayerRequestsTest, ARingAndARestartEachHaveTwoSeconds) {
  PlayerRequests requests;
  requests.Init();
  Clock::time_point before = Clock::now();
  const Request rung = RingAndTake(requests);
  Clock::time_point after = Clock::now();
  // The deadline is set somewhere between the two clock readings, so these bounds hold however
  // slow the machine is. If the ring came 5 ms into a span of 8 ms, its deadline would be `before`
  // + 2.005 s, within `before` + 2 s and `before` + 2.008 s.
  EXPECT_GE(rung.deadline, before + 2s);
  EXPECT_LE(rung.deadline, after + 2s);
  // One millisecond before the earliest possible deadline, then one after the latest possible.
  EXPECT_EQ(requests.Status(before + 2s - 1ms), PlayerStatus::kStarting);
  EXPECT_EQ(requests.Status(after + 2s + 1ms), PlayerStatus::kNoDevice);

  requests.Publish(rung.number, PlayerStage::kPlaying);
  before = Clock::now();
  // The two seconds count from the restart, not from the ring, so the clock is read afresh on both
  // sides.
  const std::optional<Clock::time_point> restarted = requests.Restart(rung.number);
  after = Clock::now();
  ASSERT_TRUE(restarted.has_value());
  EXPECT_GE(*restarted, before + 2s);
  EXPECT_LE(*restarted, after + 2s);
  EXPECT_EQ(requests.Status(after + 2s + 1ms), PlayerStatus::kNoDevice);
}

TEST(PlayerRequestsTest, EachRequestSupersedesTheOneBeforeAndQuitEndsTheThread) {
  PlayerRequests requests;
  requests.Init();
  EXPECT_FALSE(requests.AwaitNewer(0, 10ms).has_value()) << "nothing asked yet";

  const Request rung = RingAndTake(requests);
  EXPECT_TRUE(rung.ring);
  EXPECT_EQ(rung.path, "/alarm.mp3");
  EXPECT_FALSE(rung.quit);
  EXPECT_FALSE(rung.superseded.stop_requested());
  // Asking with the number just served finds nothing newer, so the same ring is not handed out
  // twice.
  EXPECT_FALSE(requests.AwaitNewer(rung.number, 10ms).has_value()) << "served already";

  requests.Silence();
  // The request taken earlier sees the change through its own token, so work still under way for
  // it can notice that it is out of date.
  EXPECT_TRUE(rung.superseded.stop_requested());
  const Request silenced = Take(requests);
  EXPECT_GT(silenced.number, rung.number);
  EXPECT_FALSE(silenced.ring);
  EXPECT_EQ(silenced.path, "");
  EXPECT_FALSE(silenced.superseded.stop_requested());

  // The thread waits without a watch while nothing rings.
  std::future<std::optional<Request>> waiting = std::async(
      std::launch::async, [&] { return requests.AwaitNewer(silenced.number, std::nullopt); });
  // Quit may come before or after the other thread begins to wait; either way it is newer than the
  // silence, so the wait ends with it.
  requests.Quit();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  const std::optional<Request> last = waiting.get();
  ASSERT_TRUE(last.has_value());
  EXPECT_TRUE(last->quit);
  EXPECT_FALSE(last->ring);
  // Quit supersedes the request before it just as a ring or a silence does.
  EXPECT_TRUE(silenced.superseded.stop_requested());
}

}  // namespace
}  // namespace tockwell
