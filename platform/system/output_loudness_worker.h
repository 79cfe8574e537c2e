#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/system/output_control.h"
#include "platform/system/output_volume.h"

namespace tockwell {

// "MFCTockwell: the sound output <outcome>: <reason>" on standard error, one line.
void ReportLoudnessFailure(const char* outcome, const char* reason);

// What the output loudness's thread does, one step at a time: connects when a step needs the
// system, raises the default output for a ring and remembers what it was and what the clock left,
// and puts back what is still as the clock left it. A step that fails is reported and drops the
// connection; it never throws.
class OutputLoudnessWorker {
 public:
  explicit OutputLoudnessWorker(const OutputControlFactory& connect) : connect_(connect) {}

  // Brings the output in line with the latest call: a Raise's level, or nothing after a Restore.
  // A new level while raised puts the output back first.
  void Follow(const std::optional<double>& wanted);
  bool raised() const { return raised_level_.has_value(); }
  bool connected() const { return control_ != nullptr; }
  void Disconnect() { control_.reset(); }

 private:
  template <typename Body>
  void Step(const char* failure, const Body& body);
  OutputControl& Control();
  void RaiseTo(double level);
  void ReadBack(OutputControl& control);
  void PutBack();
  void Apply(const OutputVolume& from, const OutputVolume& to);

  const OutputControlFactory& connect_;
  std::unique_ptr<OutputControl> control_;
  // Set while a ring is raised: its level, the output raised, as it was before and as the clock
  // left it.
  std::optional<double> raised_level_;
  std::string output_;
  OutputVolume before_;
  OutputVolume left_;
};

}  // namespace tockwell
