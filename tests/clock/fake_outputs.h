#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clock/alarm_sound.h"
#include "clock/clock_view.h"
#include "clock/hour_voice.h"
#include "core/clock_tick.h"
#include "core/text.h"
#include "core/tockwell_error.h"

namespace tockwell::testing {

// Everything the clock did to the outside world, one readable line per call, in order.
struct OutputLog {
  std::vector<std::string> calls;
  bool voice_fails = false;
  // A failure that the voice reports after its Speak returned, taken at the next tick.
  std::optional<std::u16string> later_voice_failure;
  bool sound_starts = true;
  // What a started sound says when asked; a stopped one says kSilent.
  SoundStatus sound_status = SoundStatus::kPlaying;
  // Each level the sound was set to, in order; apart from the calls, which a fade would crowd.
  std::vector<double> sound_volumes;
  // Runs once inside the next box, as the ticks that the box's own loop dispatches do.
  std::function<void()> inside_error_box;
  // How often the view was told that the window menu changed; not a call that shows anything.
  int menu_changes = 0;
  // Each tooltip the view was told, in order; apart from the calls, as it is no call that shows.
  std::vector<std::string> next_rings;

  void Record(const char* what, const std::u16string& text = {}) {
    calls.push_back(text.empty() ? what : std::string(what) + " " + *ToUtf8(text));
  }
};

// A voice of one language: English unless told otherwise.
class FakeVoice final : public HourVoice {
 public:
  explicit FakeVoice(std::shared_ptr<OutputLog> log, std::string language = "en")
      : log_(std::move(log)), language_(std::move(language)) {}
  std::string Language() const override { return language_; }
  void Speak(const std::u16string& text) override {
    log_->Record("Speak", text);
    if (log_->voice_fails) {
      throw TockwellError(kResultFail, "no voice");
    }
  }
  std::optional<std::u16string> TakeFailure() override {
    return std::exchange(log_->later_voice_failure, std::nullopt);
  }

 private:
  std::shared_ptr<OutputLog> log_;
  std::string language_;
};

class FakeSound final : public AlarmSound {
 public:
  explicit FakeSound(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {
    log_->Record("OpenSound");
  }
  ~FakeSound() override { log_->Record("CloseSound"); }
  bool Start(const std::u16string& path) override {
    log_->Record("Start", path);
    started_ = log_->sound_starts;
    return started_;
  }
  void SetVolume(double level) override { log_->sound_volumes.push_back(level); }
  void Stop() override {
    log_->Record("Stop");
    started_ = false;
  }
  SoundStatus Status() override { return started_ ? log_->sound_status : SoundStatus::kSilent; }

 private:
  std::shared_ptr<OutputLog> log_;
  bool started_ = false;
};

class RecordingView final : public ClockView {
 public:
  explicit RecordingView(std::shared_ptr<OutputLog> log) : log_(std::move(log)) {}
  void ShowTime(const std::u16string& text) override { log_->Record("ShowTime", text); }
  void ShowError(const std::u16string& message) override { ShowBox("ShowError", message); }
  void ShowAbout() override { ShowBox("ShowAbout"); }
  void ShowAlarmOptions() override { ShowBox("ShowAlarmOptions"); }
  void NextRingChanged(const std::u16string& description) override {
    log_->next_rings.push_back(*ToUtf8(description));
  }
  void ShowUnanswered(const std::u16string& message) override {
    log_->Record("ShowUnanswered", message);
  }
  void MenuChanged() override { ++log_->menu_changes; }
  void AlarmStarted() override { log_->Record("AlarmStarted"); }
  void AlarmStopped() override { log_->Record("AlarmStopped"); }
  void ShowMissedAlarm(const std::u16string& message) override {
    ShowBox("ShowMissedAlarm", message);
  }
  void ShowCannotWake(const std::u16string& message) override {
    ShowBox("ShowCannotWake", message);
  }
  void ShowAlarmNotHeld(const std::u16string& message) override {
    log_->Record("ShowAlarmNotHeld", message);
  }
  void ShowWarning(const std::u16string& message) override { ShowBox("ShowWarning", message); }
  void ShowFailureAtSessionEnd(const std::u16string& message) override {
    log_->Record("ShowFailureAtSessionEnd", message);
  }
  void SnoozeChanged(const std::optional<LocalTimeFields>& until) override {
    if (until) {
      log_->Record("SnoozedUntil", FormatTimeText(*until));
    } else {
      log_->Record("SnoozeEnded");
    }
  }

 private:
  // Windows opens a box for each of these; a box's loop runs ticks.
  void ShowBox(const char* what, const std::u16string& text = {}) {
    log_->Record(what, text);
    if (auto inside = std::exchange(log_->inside_error_box, nullptr)) {
      inside();
      log_->Record("ErrorBoxClosed");
    }
  }

  std::shared_ptr<OutputLog> log_;
};

}  // namespace tockwell::testing
