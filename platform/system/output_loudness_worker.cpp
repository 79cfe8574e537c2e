#include "platform/system/output_loudness_worker.h"

#include <cstdio>
#include <exception>

#include "core/tockwell_error.h"

namespace tockwell {

void ReportLoudnessFailure(const char* outcome, const char* reason) {
  std::fprintf(stderr, "MFCTockwell: the sound output %s: %s\n", outcome, reason);
}

template <typename Body>
void OutputLoudnessWorker::Step(const char* failure, const Body& body) {
  try {
    if (control_ && !control_->StillConnected()) {
      control_.reset();
    }
    body();
  } catch (const std::exception& error) {
    // A connection that failed a step is not trusted with the next one.
    control_.reset();
    ReportLoudnessFailure(failure, error.what());
  }
}

void OutputLoudnessWorker::Follow(const std::optional<double>& wanted) {
  if (raised_level_ && raised_level_ != wanted) {
    Step("was not put back after the alarm", [this] { PutBack(); });
    // Whatever came of it: a system that refused once is not asked again.
    raised_level_.reset();
  }
  if (wanted && !raised_level_) {
    Step("was not raised for the alarm", [&] { RaiseTo(*wanted); });
  }
}

OutputControl& OutputLoudnessWorker::Control() {
  if (!control_) {
    control_ = connect_();
  }
  if (!control_) {
    throw TockwellError(kResultFail, "the system offers no sound output");
  }
  return *control_;
}

void OutputLoudnessWorker::RaiseTo(double level) {
  OutputControl& control = Control();
  output_ = control.DefaultOutput();
  before_ = control.Read(output_);
  left_ = RaisedFor(before_, level);
  // From here on whatever was asked is put back, even if the answer never comes.
  raised_level_ = level;
  if (left_ == before_) {
    return;
  }
  try {
    Apply(before_, left_);
  } catch (const std::exception&) {
    // What the system took before it refused.
    ReadBack(control);
    throw;
  }
  ReadBack(control);
}

// The output as the system keeps what it was given, which it may round (a float, a hardware
// step); what was asked stands where the system does not say.
void OutputLoudnessWorker::ReadBack(OutputControl& control) {
  try {
    left_ = control.Read(output_);
  } catch (const std::exception&) {
  }
}

void OutputLoudnessWorker::PutBack() {
  if (left_ == before_) {
    return;
  }
  OutputControl& control = Control();
  const OutputVolume now = control.Read(output_);
  Apply(now, RestoredFrom(before_, left_, now));
}

// A mute goes first and an unmute last, so that the output is never louder on the way than at
// either end.
void OutputLoudnessWorker::Apply(const OutputVolume& from, const OutputVolume& to) {
  OutputControl& control = Control();
  if (to.muted && !from.muted) {
    control.SetMute(output_, true);
  }
  if (to.channels != from.channels) {
    control.SetChannels(output_, to.channels);
  }
  if (!to.muted && from.muted) {
    control.SetMute(output_, false);
  }
}

}  // namespace tockwell
