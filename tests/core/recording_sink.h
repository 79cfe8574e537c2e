#pragma once

#include <string>
#include <vector>

#include "core/clock_tick.h"
#include "core/text.h"
#include "core/tockwell_error.h"

namespace tockwell::testing {

// Records every call of the tick as one readable line.
class RecordingSink final : public ClockTickSink {
 public:
  bool start_succeeds = true;
  bool speech_fails = false;
  std::vector<std::string> calls;

  void ShowTime(const std::u16string& text) override { Record("ShowTime", text); }
  void SpeakHour(const std::u16string& text) override {
    Record("SpeakHour", text);
    if (speech_fails) {
      throw TockwellError(kResultFail, "no voice");
    }
  }
  bool StartAlarmSound(const std::u16string& sound_file) override {
    Record("StartAlarmSound", sound_file);
    return start_succeeds;
  }
  void Pause(std::uint32_t milliseconds) override {
    calls.push_back("Pause " + std::to_string(milliseconds));
  }
  void ShowSoundError(const std::u16string& message) override { Record("ShowSoundError", message); }

 private:
  void Record(const char* operation, const std::u16string& text) {
    calls.push_back(std::string(operation) + " " + ToUtf8(text).value_or("<bad utf-16>"));
  }
};

}  // namespace tockwell::testing
