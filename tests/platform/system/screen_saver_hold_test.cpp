/*
 * Checks which requests ScreenSaverHold sends to the desktop's screen saver, with a fake in its
 * place on the private bus. The fake grants cookies 1, 2, 3 in order and keeps a record of its
 * calls, which Calls and Inhibitions fetch over its test interface. They use the same connection
 * as the hold, so a request already sent is seen by the next question. The hold's own answers
 * arrive only while RunUntil or RunFor turns the main loop, and the tests use this to release or
 * close before an answer comes.
 */
#include "platform/system/screen_saver_hold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/system/private_bus.h"

namespace tockwell {
namespace {

using testing::CallFake;
using testing::FakeService;
using testing::RunFor;
using testing::RunUntil;
using Level = AwakeHold::Level;

constexpr const char* kName = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
// Served by the fake beside the real interface, on the same object, so asking it leaves no trace
// among the recorded calls.
constexpr const char* kTestInterface = "org.tockwell.TestScreenSaver";

// Each call as "Inhibit Tockwell" or "UnInhibit <cookie>".
std::vector<std::string> Calls() {
  std::vector<std::string> calls;
  const VariantPointer reply = CallFake(kName, kPath, kTestInterface, "Calls");
  // CallFake has already recorded the failure; the empty list just lets the test go on to its own
  // comparison.
  if (!reply) {
    return calls;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(reply.get(), "(a(sv))", &iter);
  const char* method = nullptr;
  GVariant* parameters = nullptr;
  // The method's name is borrowed from the reply and is valid only while that lives; the
  // parameters come with a reference of their own, released at the end of each round.
  while (g_variant_iter_next(iter, "(&sv)", &method, &parameters)) {
    std::string call = method;
    if (call == "Inhibit") {
      const char* application = nullptr;
      g_variant_get_child(parameters, 0, "&s", &application);
      call += std::string(" ") + application;
    } else {
      guint32 cookie = 0;
      g_variant_get_child(parameters, 0, "u", &cookie);
      call += " " + std::to_string(cookie);
    }
    g_variant_unref(parameters);
    calls.push_back(call);
  }
  g_variant_iter_free(iter);
  return calls;
}

// The cookies granted and not released.
std::vector<guint32> Inhibitions() {
  std::vector<guint32> cookies;
  const VariantPointer reply = CallFake(kName, kPath, kTestInterface, "Inhibitions");
  if (!reply) {
    return cookies;
  }
  GVariantIter* iter = nullptr;
  g_variant_get(reply.get(), "(a(uss))", &iter);
  guint32 cookie = 0;
  // The two strings of each entry are skipped by the null pointers; just the cookie is kept.
  while (g_variant_iter_next(iter, "(u&s&s)", &cookie, nullptr, nullptr)) {
    cookies.push_back(cookie);
  }
  g_variant_iter_free(iter);
  return cookies;
}

// The fake is optional and started by the test itself, so that a hold can also be tried while no
// screen saver is on the bus.
class ScreenSaverHoldTest : public ::testing::Test {
 protected:
  void StartScreenSaver() {
    screen_saver_.emplace("fake_screen_saver.py");
    ASSERT_TRUE(screen_saver_->ready()) << "the fake screen saver did not start";
  }
  // The answers come in milliseconds; the bound is for a sanitized build on a busy machine.
  static void ExpectInhibitions(const std::vector<guint32>& expected) {
    // Kept outside the condition so that the failure message can show the last list seen.
    std::vector<guint32> cookies;
    EXPECT_TRUE(RunUntil([&] { return (cookies = Inhibitions()) == expected; }))
        << "held: " << ::testing::PrintToString(cookies);
  }

  std::optional<FakeService> screen_saver_;
};

// The screen saver has one kind of inhibition, for the blank screen and the idle suspend alike.
TEST_F(ScreenSaverHoldTest, EitherLevelInhibitsOnceAndNoneReleases) {
  StartScreenSaver();
  ScreenSaverHold hold;
  hold.Hold(Level::kSystem);
  ExpectInhibitions({1});
  hold.Hold(Level::kSystemAndDisplay);
  hold.Hold(Level::kSystem);
  // Time for a second Inhibit to show up if the change of level wrongly sent one; the list of
  // calls at the end would hold it.
  RunFor(std::chrono::milliseconds(100));
  hold.Hold(Level::kNone);
  ExpectInhibitions({});
  // Nothing is held any more, so this must add no UnInhibit to the calls.
  hold.Hold(Level::kNone);
  hold.Hold(Level::kSystemAndDisplay);
  ExpectInhibitions({2});
  hold.Hold(Level::kNone);
  ExpectInhibitions({});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Inhibit Tockwell", "UnInhibit 1",
                                               "Inhibit Tockwell", "UnInhibit 2"}));
}

TEST_F(ScreenSaverHoldTest, ReleasedBeforeTheAnswerIsLetGoWhenItComes) {
  StartScreenSaver();
  ScreenSaverHold hold;
  hold.Hold(Level::kSystemAndDisplay);
  ExpectInhibitions({1});
  hold.Hold(Level::kNone);
  ExpectInhibitions({});
  // Both before the main loop runs again, so the answer to the second Inhibit comes after.
  hold.Hold(Level::kSystemAndDisplay);
  hold.Hold(Level::kNone);
  // The fourth call is the UnInhibit for cookie 2, which can be sent only after the answer has
  // brought that cookie.
  EXPECT_TRUE(RunUntil([] { return Calls().size() == 4; }));
  ExpectInhibitions({});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Inhibit Tockwell", "UnInhibit 1",
                                               "Inhibit Tockwell", "UnInhibit 2"}));
}

TEST_F(ScreenSaverHoldTest, ClosingReleasesWhatIsHeldAndWhatIsBeingGranted) {
  StartScreenSaver();
  {
    ScreenSaverHold hold;
    hold.Hold(Level::kSystemAndDisplay);
    ExpectInhibitions({1});
  }
  ExpectInhibitions({});
  {
    ScreenSaverHold hold;
    hold.Hold(Level::kSystemAndDisplay);
    ExpectInhibitions({2});
    hold.Hold(Level::kNone);
    ExpectInhibitions({});
    // Closed before the main loop brings the answer.
    hold.Hold(Level::kSystemAndDisplay);
  }
  // Cookie 3 is granted after its hold is gone, and still has to be given back while the main loop
  // runs on.
  ExpectInhibitions({});
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"Inhibit Tockwell", "UnInhibit 1", "Inhibit Tockwell",
                                      "UnInhibit 2", "Inhibit Tockwell", "UnInhibit 3"}));
}

TEST_F(ScreenSaverHoldTest, ScreenSaverThatComesLaterIsAskedAtTheNextHold) {
  ScreenSaverHold hold;
  hold.Hold(Level::kSystemAndDisplay);
  // Lets the request fail first, as nobody owns the name yet.
  RunFor(std::chrono::milliseconds(300));
  StartScreenSaver();
  hold.Hold(Level::kNone);
  hold.Hold(Level::kSystemAndDisplay);
  // Cookie 1 is the first the fake grants: the request made before it started never reached it.
  ExpectInhibitions({1});
}

}  // namespace
}  // namespace tockwell
