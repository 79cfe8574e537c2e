#include "platform/system/threaded_output_loudness.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/tockwell_error.h"
#include "platform/system/output_volume.h"

namespace tockwell {

struct OutputLoudnessRequests {
  explicit OutputLoudnessRequests(OutputControlFactory connect) : connect(std::move(connect)) {}

  const OutputControlFactory connect;
  std::mutex mutex;
  // A new call, and the thread's end.
  std::condition_variable changed;
  // The latest call: a Raise's level, or nothing after a Restore.
  std::optional<double> wanted;
  // Counts the calls, by which the thread tells a new one from one it has carried out.
  std::uint64_t calls = 0;
  bool thread_running = false;
};

namespace {

void Report(const char* outcome, const char* reason) {
  std::fprintf(stderr, "MFCTockwell: the sound output %s: %s\n", outcome, reason);
}

// The thread's side: the connection while a step needs one, and what the clock changed.
class LoudnessWorker {
 public:
  explicit LoudnessWorker(const OutputControlFactory& connect) : connect_(connect) {}

  bool raised() const { return raised_level_.has_value(); }
  bool connected() const { return control_ != nullptr; }
  void Disconnect() { control_.reset(); }

  void Follow(const std::optional<double>& wanted) {
    if (raised_level_ && raised_level_ != wanted) {
      Step("was not put back after the alarm", [this] { PutBack(); });
      // Whatever came of it: a system that refused once is not asked again.
      raised_level_.reset();
    }
    if (wanted && !raised_level_) {
      Step("was not raised for the alarm", [&] { RaiseTo(*wanted); });
    }
  }

 private:
  template <typename Body>
  void Step(const char* failure, const Body& body) {
    try {
      if (control_ && !control_->StillConnected()) {
        control_.reset();
      }
      body();
    } catch (const std::exception& error) {
      // A connection that failed a step is not trusted with the next one.
      control_.reset();
      Report(failure, error.what());
    }
  }

  OutputControl& Control() {
    if (!control_) {
      control_ = connect_();
    }
    if (!control_) {
      throw TockwellError(kResultFail, "the system offers no sound output");
    }
    return *control_;
  }

  void RaiseTo(double level) {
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
  void ReadBack(OutputControl& control) {
    try {
      left_ = control.Read(output_);
    } catch (const std::exception&) {
    }
  }

  void PutBack() {
    if (left_ == before_) {
      return;
    }
    OutputControl& control = Control();
    const OutputVolume now = control.Read(output_);
    Apply(now, RestoredFrom(before_, left_, now));
  }

  // A mute goes first and an unmute last, so that the output is never louder on the way than at
  // either end.
  void Apply(const OutputVolume& from, const OutputVolume& to) {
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

  const OutputControlFactory& connect_;
  std::unique_ptr<OutputControl> control_;
  // Set while a ring is raised: the output raised, as it was before and as the clock left it.
  std::optional<double> raised_level_;
  std::string output_;
  OutputVolume before_;
  OutputVolume left_;
};

void Run(const std::shared_ptr<OutputLoudnessRequests>& requests) {
  LoudnessWorker worker(requests->connect);
  // The thread starts for a call it has not carried out, which is never the first count.
  std::uint64_t carried_out = 0;
  std::unique_lock lock(requests->mutex);
  for (;;) {
    if (carried_out != requests->calls) {
      const std::optional<double> wanted = requests->wanted;
      carried_out = requests->calls;
      lock.unlock();
      worker.Follow(wanted);
      lock.lock();
    } else if (worker.raised()) {
      requests->changed.wait(lock);
    } else if (worker.connected()) {
      lock.unlock();
      worker.Disconnect();
      lock.lock();
    } else {
      requests->thread_running = false;
      requests->changed.notify_all();
      return;
    }
  }
}

}  // namespace

ThreadedOutputLoudness::ThreadedOutputLoudness(OutputControlFactory connect,
                                               std::chrono::milliseconds close_wait)
    : requests_(std::make_shared<OutputLoudnessRequests>(std::move(connect))),
      close_wait_(close_wait) {}

ThreadedOutputLoudness::~ThreadedOutputLoudness() {
  Ask(std::nullopt);
  std::unique_lock lock(requests_->mutex);
  requests_->changed.wait_for(lock, close_wait_, [this] { return !requests_->thread_running; });
}

void ThreadedOutputLoudness::Raise(double level) {
  Ask(level);
}

void ThreadedOutputLoudness::Restore() {
  Ask(std::nullopt);
}

void ThreadedOutputLoudness::Ask(std::optional<double> wanted) {
  const std::lock_guard lock(requests_->mutex);
  requests_->wanted = wanted;
  ++requests_->calls;
  if (requests_->thread_running) {
    requests_->changed.notify_all();
    return;
  }
  // Without a thread nothing is raised, so a Restore has nothing to do.
  if (!wanted) {
    return;
  }
  try {
    std::thread([requests = requests_] { Run(requests); }).detach();
    requests_->thread_running = true;
  } catch (const std::system_error& error) {
    Report("was not raised for the alarm", error.what());
  }
}

}  // namespace tockwell
