#include "platform/glib/bus_calls.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/system/private_bus.h"

namespace tockwell {
namespace {

using testing::CallFake;
using testing::RunUntil;
using testing::StoppedBus;

// The bus's own daemon answers these: no fake service is needed.
constexpr BusMethod kGetNameOwner = {"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetNameOwner"};
constexpr const char* kNobody = "org.tockwell.Nobody";

GObjectPointer<GDBusConnection> SharedBus() {
  return GObjectPointer<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

// The daemon answers in order: once this returns, every answer to an earlier call of this
// program's to the daemon has come and waits in the main context, and this hands each its turn.
void AnswerWhatIsDue() {
  CallFake("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// What a handler saw, and a token it holds for as long as the handler itself is kept.
struct Seen {
  std::vector<std::string> answers;
  std::shared_ptr<int> token = std::make_shared<int>();

  BusCalls::ReplyHandler Handler(const std::string& call) {
    return [this, call, held = token](GVariant* reply, const GError* error) {
      if (reply != nullptr) {
        const char* owner = "";
        g_variant_get(reply, "(&s)", &owner);
        answers.push_back(call + ": " + owner);
      } else {
        answers.push_back(call + " failed: " + error->message);
      }
    };
  }
  // Handlers still kept: answers that have not been handed in yet.
  long kept() const { return token.use_count() - 1; }
};

TEST(BusCallsTest, HandsOverTheSessionBus) {
  BusCalls calls;
  GObjectPointer<GDBusConnection> bus;
  bool answered = false;
  calls.GetSessionBus([&](GObjectPointer<GDBusConnection> given, const GError* error) {
    answered = true;
    EXPECT_EQ(error, nullptr);
    bus = std::move(given);
  });
  ASSERT_TRUE(RunUntil([&] { return answered; }));
  EXPECT_EQ(bus.get(), SharedBus().get());
}

TEST(BusCallsTest, HandsTheReplyOrTheErrorToItsHandler) {
  const auto bus = SharedBus();
  struct Row {
    const char* name;
    const char* owner_of;
    const char* reply_type;
    // The owner that the reply names; null where an error is due.
    const char* reply;
    // In the error's message.
    const char* message;
    // The error's name as the service gave it; empty for one of GDBus's own.
    const char* remote_error;
  };
  const Row rows[] = {
      {"a reply", "org.freedesktop.DBus", "(s)", "org.freedesktop.DBus", nullptr, ""},
      {"the service's error", kNobody, "(s)", nullptr, kNobody,
       "org.freedesktop.DBus.Error.NameHasNoOwner"},
      {"a reply of another type", "org.freedesktop.DBus", "(u)", nullptr, "(u)", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BusCalls calls;
    int answers = 0;
    std::string reply;
    std::string message;
    std::string remote_error;
    calls.Call(bus.get(), kGetNameOwner, g_variant_new("(s)", row.owner_of),
               G_VARIANT_TYPE(row.reply_type), [&](GVariant* given, const GError* error) {
                 ++answers;
                 EXPECT_NE(given == nullptr, error == nullptr) << "exactly one of the two";
                 if (given != nullptr) {
                   const char* owner = "";
                   g_variant_get(given, "(&s)", &owner);
                   reply = owner;
                   return;
                 }
                 message = error->message;
                 if (char* name = g_dbus_error_get_remote_error(error); name != nullptr) {
                   remote_error = name;
                   g_free(name);
                 }
               });
    ASSERT_TRUE(RunUntil([&] { return answers > 0; }));
    AnswerWhatIsDue();
    EXPECT_EQ(answers, 1);
    if (row.reply != nullptr) {
      EXPECT_EQ(reply, row.reply);
      continue;
    }
    EXPECT_NE(message.find(row.message), std::string::npos) << message;
    EXPECT_EQ(remote_error, row.remote_error);
  }
}

// Neither an answer that already waits in the main context at the owner's end nor one still on
// its way reaches a handler; both handlers are let go of once their calls are done.
TEST(BusCallsTest, NoAnswerReachesAHandlerAfterTheOwnerEnds) {
  const auto bus = SharedBus();
  Seen seen;
  bool bus_handed_over = false;
  {
    BusCalls calls;
    calls.GetSessionBus(
        [&](GObjectPointer<GDBusConnection>, const GError*) { bus_handed_over = true; });
    calls.Call(bus.get(), kGetNameOwner, g_variant_new("(s)", "org.freedesktop.DBus"),
               G_VARIANT_TYPE("(s)"), seen.Handler("answered before the end"));
    CallFake("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId");
    calls.Call(bus.get(), kGetNameOwner, g_variant_new("(s)", kNobody), G_VARIANT_TYPE("(s)"),
               seen.Handler("on its way at the end"));
    EXPECT_EQ(seen.kept(), 2);
  }
  EXPECT_TRUE(RunUntil([&] { return seen.kept() == 0; })) << "a handler was kept";
  AnswerWhatIsDue();
  EXPECT_EQ(seen.answers, std::vector<std::string>{});
  EXPECT_FALSE(bus_handed_over);
}

// The end cancels the calls in flight: it does not wait for their answers, nor leave them to
// wait for a bus that has stopped reading.
TEST(BusCallsTest, EndingCancelsTheCallsOnAStoppedBus) {
  const auto bus = SharedBus();
  Seen seen;
  {
    StoppedBus stopped;
    {
      BusCalls calls;
      calls.Call(bus.get(), kGetNameOwner, g_variant_new("(s)", "org.freedesktop.DBus"),
                 G_VARIANT_TYPE("(s)"), seen.Handler("asked of a stopped bus"));
    }
    // A cancelled call ends in the next turns of the main context; the bound is for a busy
    // machine, far below the 25 seconds that the call would wait for an answer.
    EXPECT_TRUE(RunUntil([&] { return seen.kept() == 0; }, std::chrono::seconds(5)))
        << "the call waited for the stopped bus";
  }
  AnswerWhatIsDue();
  EXPECT_EQ(seen.answers, std::vector<std::string>{});
}

// A handler may end the owner, as a window closed from a notification's button ends its
// notifications: the handler runs to its end, and the owner's other answers are dropped.
TEST(BusCallsTest, AHandlerMayEndItsOwner) {
  const auto bus = SharedBus();
  auto calls = std::make_unique<BusCalls>();
  Seen seen;
  const std::string said_after_the_end = "handled to the end";
  calls->Call(bus.get(), kGetNameOwner, g_variant_new("(s)", "org.freedesktop.DBus"),
              G_VARIANT_TYPE("(s)"), [&, said_after_the_end](GVariant*, const GError*) {
                calls.reset();
                // From the handler's own copy, which must outlive the owner it ended.
                seen.answers.push_back(said_after_the_end);
              });
  calls->Call(bus.get(), kGetNameOwner, g_variant_new("(s)", "org.freedesktop.DBus"),
              G_VARIANT_TYPE("(s)"), seen.Handler("after the owner ended"));
  ASSERT_TRUE(RunUntil([&] { return calls == nullptr; }));
  EXPECT_TRUE(RunUntil([&] { return seen.kept() == 0; })) << "a handler was kept";
  AnswerWhatIsDue();
  EXPECT_EQ(seen.answers, std::vector<std::string>{"handled to the end"});
}

// What a call grants, such as an inhibition, goes back to whoever can give it back when the
// reply comes after its owner; a late error has nothing to give back.
TEST(BusCallsTest, AGrantThatComesAfterTheOwnerIsGivenBack) {
  const auto bus = SharedBus();
  struct Row {
    const char* name;
    const char* owner_of;
    std::vector<std::string> given_back;
  };
  const Row rows[] = {
      {"a grant", "org.freedesktop.DBus", {"org.freedesktop.DBus"}},
      {"an error", kNobody, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Seen seen;
    std::vector<std::string> given_back;
    bool on_the_same_bus = true;
    auto calls = std::make_unique<BusCalls>();
    calls->CallForGrant(bus.get(), kGetNameOwner, g_variant_new("(s)", row.owner_of),
                        G_VARIANT_TYPE("(s)"), seen.Handler("to the owner"),
                        [&, held = seen.token](GDBusConnection* came_on, GVariant* reply) {
                          on_the_same_bus = on_the_same_bus && came_on == bus.get();
                          const char* owner = "";
                          g_variant_get(reply, "(&s)", &owner);
                          given_back.push_back(owner);
                        });
    calls.reset();
    EXPECT_TRUE(RunUntil([&] { return seen.kept() == 0; })) << "the call was never answered";
    AnswerWhatIsDue();
    EXPECT_EQ(given_back, row.given_back);
    EXPECT_TRUE(on_the_same_bus);
    EXPECT_EQ(seen.answers, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tockwell
