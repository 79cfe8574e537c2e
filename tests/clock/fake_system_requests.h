#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clock/awake_hold.h"
#include "clock/login_start.h"
#include "clock/output_loudness.h"
#include "clock/wake_timer.h"
#include "core/tockwell_error.h"

namespace tockwell::testing {

// What the clock asked of the system, one line per request, in order.
struct SystemLog {
  std::vector<std::string> requests;
  // What the latest Arm told the clock it starts, until a Cancel.
  std::optional<SystemStart> start_for;
  // The answer the system gives to the next Arm, taken at the next TakeReport unless a Cancel or
  // another Arm comes first.
  std::optional<WakeTimer::Report> next_answer = WakeTimer::Report{};
  std::optional<WakeTimer::Report> pending;
  // Whether the system keeps the request once the clock has ended.
  bool outlives_the_clock = true;
};

class FakeWakeTimer final : public WakeTimer {
 public:
  explicit FakeWakeTimer(std::shared_ptr<SystemLog> log) : log_(std::move(log)) {}
  void Arm(TimePoint start_at, const SystemStart& start_for) override {
    log_->requests.push_back("Arm " + std::to_string(start_at));
    log_->start_for = start_for;
    log_->pending = log_->next_answer;
  }
  // Both real timers forget the answer to a request they withdraw.
  void Cancel() override {
    log_->requests.emplace_back("Cancel");
    log_->start_for.reset();
    log_->pending.reset();
  }
  std::optional<Report> TakeReport() override { return std::exchange(log_->pending, std::nullopt); }
  bool OutlivesTheClock() const override { return log_->outlives_the_clock; }

 private:
  std::shared_ptr<SystemLog> log_;
};

class FakeAwakeHold final : public AwakeHold {
 public:
  explicit FakeAwakeHold(std::shared_ptr<SystemLog> log) : log_(std::move(log)) {}
  void Hold(Level level) override {
    static constexpr const char* kNames[] = {"Hold none", "Hold system", "Hold system+display"};
    log_->requests.emplace_back(kNames[static_cast<int>(level)]);
  }

 private:
  std::shared_ptr<SystemLog> log_;
};

// Records "Raise 0.8" (the level as printf's %g writes it) and "Restore".
class FakeOutputLoudness final : public OutputLoudness {
 public:
  explicit FakeOutputLoudness(std::shared_ptr<SystemLog> log) : log_(std::move(log)) {}
  void Raise(double level) override {
    char request[32];
    std::snprintf(request, sizeof request, "Raise %g", level);
    log_->requests.emplace_back(request);
  }
  void Restore() override { log_->requests.emplace_back("Restore"); }

 private:
  std::shared_ptr<SystemLog> log_;
};

// The system's list of programs started at log-in: one flag, which the test may also change, and
// a reason to refuse any change.
struct LoginList {
  bool listed = false;
  std::string refusal;
};

class FakeLoginStart final : public LoginStart {
 public:
  explicit FakeLoginStart(std::shared_ptr<LoginList> list) : list_(std::move(list)) {}
  bool Enabled() const override { return list_->listed; }
  void Enable() override { Change(true); }
  void Disable() override { Change(false); }

 private:
  void Change(bool listed) {
    if (!list_->refusal.empty()) {
      throw TockwellError(kResultFail, list_->refusal);
    }
    list_->listed = listed;
  }

  std::shared_ptr<LoginList> list_;
};

}  // namespace tockwell::testing
