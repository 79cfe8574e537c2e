#include "clock/queued_voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/blocking_call.h"
#include "core/text.h"
#include "core/tockwell_error.h"

namespace tockwell::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Said = std::vector<std::string>;

// A speech service as the voice's thread sees it: it can hang (until opened again) and fail,
// and it remembers what it was asked. Shared with the thread, which may outlive the test's voice.
struct Service {
  std::mutex mutex;
  std::condition_variable changed;
  bool hangs = false;
  bool refuses_connection = false;
  // Texts that fail before the service speaks again, as on a connection that went away.
  int failing_texts = 0;
  int connections = 0;
  // The language of the voices it connects, from the next connection on.
  std::string language = "en";
  Said said;

  void Hang(bool hang) {
    const std::lock_guard lock(mutex);
    hangs = hang;
    changed.notify_all();
  }
  // A call into the service, as the real voices mark theirs.
  void WaitWhileHung(std::unique_lock<std::mutex>& lock) {
    const BlockingCall call;
    changed.wait(lock, [this] { return !hangs; });
  }
  // Waits until the service has been asked for `count` texts.
  bool WaitForSaid(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [&] { return said.size() >= count; });
  }
  Said Heard() {
    const std::lock_guard lock(mutex);
    return said;
  }
};

class ServiceVoice final : public HourVoice {
 public:
  ServiceVoice(std::shared_ptr<Service> service, std::string language)
      : service_(std::move(service)), language_(std::move(language)) {}
  std::string Language() const override { return language_; }
  void Speak(const std::u16string& text) override {
    std::unique_lock lock(service_->mutex);
    service_->WaitWhileHung(lock);
    service_->said.push_back(*ToUtf8(text));
    service_->changed.notify_all();
    if (service_->failing_texts > 0) {
      --service_->failing_texts;
      throw TockwellError(kResultFail, "the service went away");
    }
  }
  std::optional<std::u16string> TakeFailure() override { return std::nullopt; }

 private:
  std::shared_ptr<Service> service_;
  std::string language_;
};

QueuedVoice::Connect ConnectTo(std::shared_ptr<Service> service) {
  return [service]() -> std::unique_ptr<HourVoice> {
    std::unique_lock lock(service->mutex);
    service->WaitWhileHung(lock);
    ++service->connections;
    if (service->refuses_connection) {
      throw TockwellError(kResultFail, "no service");
    }
    return std::make_unique<ServiceVoice>(service, service->language);
  };
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<std::u16string> WaitForFailure(QueuedVoice& voice) {
  for (int wait = 0; wait < 500; ++wait) {
    if (auto failure = voice.TakeFailure()) {
      return failure;
    }
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(QueuedVoiceTest, HungServiceHoldsUpNeitherConstructionNorSpeakNorDestruction) {
  auto service = std::make_shared<Service>();
  service->Hang(true);
  const Clock::time_point began = Clock::now();
  {
    QueuedVoice voice(ConnectTo(service), 200ms);
    voice.Speak(u"9 hours.");
    voice.Speak(u"10 hours.");
    EXPECT_EQ(voice.TakeFailure(), std::nullopt);
    EXPECT_LT(SecondsSince(began), 0.1);
  }
  EXPECT_LT(SecondsSince(began), 1.0) << "the stuck thread is not waited for";
  // The thread left behind ends once the service answers.
  service->Hang(false);
}

// A voice whose service hangs in one of its calls until the test lets it answer, and which
// records what the voice's thread does with it once the process has begun to end (the test says
// when). Shared with the thread, which outlives the test's voice.
struct StuckService {
  enum class Stage { kConnect, kSpeak, kClose };

  std::mutex mutex;
  std::condition_variable changed;
  Stage stuck_in = Stage::kSpeak;
  bool in_the_call = false;
  bool answers = false;
  bool exit_began = false;
  // What the thread did after the exit began: anything is too much.
  std::vector<std::string> after_exit;

  void Touch(const std::string& what) {
    const std::lock_guard lock(mutex);
    if (exit_began) {
      after_exit.push_back(what);
    }
  }
  // One call into the service, marked as the real voices mark theirs; what follows it stands for
  // the words of its outcome, which the real voices take from the process's translator.
  void Call(Stage stage) {
    {
      const BlockingCall mark;
      std::unique_lock lock(mutex);
      if (stage == stuck_in) {
        in_the_call = true;
        changed.notify_all();
        changed.wait(lock, [this] { return answers; });
      }
    }
    Touch("came back from the service and read the translator");
  }
  bool AwaitInTheCall() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 5s, [this] { return in_the_call; });
  }
  void ExitBeginsAndTheServiceAnswers() {
    const std::lock_guard lock(mutex);
    exit_began = true;
    answers = true;
    changed.notify_all();
  }
  std::vector<std::string> AfterExit() {
    const std::lock_guard lock(mutex);
    return after_exit;
  }
};

class StuckVoice final : public HourVoice {
 public:
  explicit StuckVoice(std::shared_ptr<StuckService> service) : service_(std::move(service)) {}
  ~StuckVoice() override {
    service_->Call(StuckService::Stage::kClose);
    service_->Touch("destroyed the voice");
  }
  std::string Language() const override {
    service_->Touch("asked the voice's language");
    return "en";
  }
  void Speak(const std::u16string&) override {
    service_->Touch("spoke");
    service_->Call(StuckService::Stage::kSpeak);
  }

 private:
  std::shared_ptr<StuckService> service_;
};

// The close leaves a thread stuck in the service behind, and the process goes on to end: its
// exit-time destructors take the translator and the library's state. When the service answers
// then, the thread must reach for nothing: not the words of the outcome, not the voice, not the
// service again.
TEST(QueuedVoiceTest, ThreadLeftBehindAtTheCloseTouchesNothingOnceTheServiceAnswers) {
  struct Row {
    const char* name;
    StuckService::Stage stuck_in;
  };
  const Row rows[] = {
      {"stuck connecting", StuckService::Stage::kConnect},
      {"stuck speaking", StuckService::Stage::kSpeak},
      {"stuck closing the connection", StuckService::Stage::kClose},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto service = std::make_shared<StuckService>();
    service->stuck_in = row.stuck_in;
    const Clock::time_point closing = [&] {
      auto voice = std::make_unique<QueuedVoice>(
          [service]() -> std::unique_ptr<HourVoice> {
            service->Call(StuckService::Stage::kConnect);
            return std::make_unique<StuckVoice>(service);
          },
          100ms);
      if (row.stuck_in == StuckService::Stage::kSpeak) {
        voice->Speak(u"9 hours.");
      }
      if (row.stuck_in != StuckService::Stage::kClose) {
        EXPECT_TRUE(service->AwaitInTheCall());
      }
      const Clock::time_point began = Clock::now();
      voice.reset();
      return began;
    }();
    EXPECT_LT(SecondsSince(closing), 1.0) << "the close waited for the stuck service";
    EXPECT_TRUE(service->AwaitInTheCall());
    service->ExitBeginsAndTheServiceAnswers();
    // A thread that went on would have touched the voice within microseconds of the answer.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(service->AfterExit(), std::vector<std::string>{});
  }
}

TEST(QueuedVoiceTest, NewerTextReplacesOneNotYetSaid) {
  auto service = std::make_shared<Service>();
  QueuedVoice voice(ConnectTo(service), 1000ms);
  voice.Speak(u"8 hours.");
  ASSERT_TRUE(service->WaitForSaid(1));
  service->Hang(true);
  voice.Speak(u"9 hours.");
  std::this_thread::sleep_for(50ms);  // the thread takes it and hangs in the service
  voice.Speak(u"10 hours.");
  voice.Speak(u"11 hours.");
  service->Hang(false);
  ASSERT_TRUE(service->WaitForSaid(3));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(service->Heard(), (Said{"8 hours.", "9 hours.", "11 hours."}));
}

TEST(QueuedVoiceTest, FailuresComeBackOnceAndALostConnectionIsMadeAgainForTheNextText) {
  auto service = std::make_shared<Service>();
  service->refuses_connection = true;
  QueuedVoice voice(ConnectTo(service), 1000ms);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(voice.TakeFailure(), std::nullopt) << "told only when an hour is due";

  voice.Speak(u"8 hours.");
  EXPECT_EQ(WaitForFailure(voice), u"no service");
  EXPECT_EQ(voice.TakeFailure(), std::nullopt);
  {
    const std::lock_guard lock(service->mutex);
    EXPECT_EQ(service->connections, 2) << "the hour tried to connect again";
    service->refuses_connection = false;
  }
  voice.Speak(u"9 hours.");
  ASSERT_TRUE(service->WaitForSaid(1));

  // The service restarted between hours: the old connection fails once, a new one speaks.
  {
    const std::lock_guard lock(service->mutex);
    service->failing_texts = 1;
  }
  voice.Speak(u"10 hours.");
  ASSERT_TRUE(service->WaitForSaid(3));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(voice.TakeFailure(), std::nullopt);

  // Gone for good: told once for the hour.
  {
    const std::lock_guard lock(service->mutex);
    service->failing_texts = 2;
  }
  voice.Speak(u"11 hours.");
  EXPECT_EQ(WaitForFailure(voice), u"the service went away");
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(voice.TakeFailure(), std::nullopt);
  const std::lock_guard lock(service->mutex);
  EXPECT_EQ(service->said, (Said{"9 hours.", "10 hours.", "10 hours.", "11 hours.", "11 hours."}));
  EXPECT_EQ(service->connections, 5);
}

// The connection is made in the background, so only the voice's thread knows its language when a
// sentence is due: the sentence is worded there, for the voice that says it, on every connection.
TEST(QueuedVoiceTest, ASentenceIsWordedInTheLanguageOfTheVoiceThatSaysIt) {
  auto service = std::make_shared<Service>();
  service->language = "cs";
  const Sentence hour = [](const std::string& language) {
    return language == "cs" ? std::u16string(u"8 hodin.") : std::u16string(u"8 hours.");
  };
  QueuedVoice voice(ConnectTo(service), 1000ms);
  voice.Say(hour);
  ASSERT_TRUE(service->WaitForSaid(1));
  EXPECT_EQ(voice.Language(), "cs");

  // The service restarted with other voices: the next connection speaks English.
  {
    const std::lock_guard lock(service->mutex);
    service->language = "en";
    service->failing_texts = 1;
  }
  voice.Say(hour);
  ASSERT_TRUE(service->WaitForSaid(3));
  EXPECT_EQ(service->Heard(), (Said{"8 hodin.", "8 hodin.", "8 hours."}));
  EXPECT_EQ(voice.Language(), "en");
}

}  // namespace
}  // namespace tockwell::testing
