#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarm_sound.h"
#include "clock_view.h"
#include "hour_voice.h"
#include "text.h"
#include "tockwell_error.h"

namespace tockwell::testing {

// Everything the clock did to the outside world, one readable line per call, in order.
struct OutputLog {
  std::vector<std::string> calls;
  bool voice_fails = false;
  bool sound_starts = true;

  void Record(const char* what, const std::u16string& text = {}) {
    calls.push_back(text.empty() ? what : std::string(what) + " " + *ToUtf8(text));
  }
};

class FakeVoice final : public HourVoice {
 public:
  explicit FakeVoice(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void Speak(const std::u16string& text) override {
    log_->Record("Speak", text);
    if (log_->voice_fails) {
      throw TockwellError(kResultFail, "no voice");
    }
  }

 private:
  std::shared_ptr<OutputLog> log_;
};

class FakeSound final : public AlarmSound {
 public:
  explicit FakeSound(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {
    log_->Record("OpenSound");
  }
  ~FakeSound() override { log_->Record("CloseSound"); }
  bool Start(const std::u16string& path) override {
    log_->Record("Start", path);
    return log_->sound_starts;
  }
  void Stop() override { log_->Record("Stop"); }

 private:
  std::shared_ptr<OutputLog> log_;
};

class RecordingView final : public ClockView {
 public:
  std::function<void()> on_error;

  explicit RecordingView(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void ShowTime(const std::u16string& text) override { log_->Record("ShowTime", text); }
  void ShowError(const std::u16string& message) override {
    log_->Record("ShowError", message);
    if (on_error) {
      on_error();  // as the box's own loop runs ticks
    }
  }
  void AlarmStarted() override { log_->Record("AlarmStarted"); }
  void AlarmStopped() override { log_->Record("AlarmStopped"); }
  void ShowMissedAlarm(const std::u16string& message) override {
    log_->Record("ShowMissedAlarm", message);
  }

 private:
  std::shared_ptr<OutputLog> log_;
};

}  // namespace tockwell::testing
