/*
 * Makes blocking calls out of an asynchronous library. Each request hands the library a callback
 * and the address of a reply on the caller's stack, then turns the main loop on the calling thread
 * until the callback sets `done`, the connection fails or the time runs out. The callback just
 * stores the answer; the method that asked then checks it and throws TockwellError for a missing
 * sink or a refusal. The loop turns only inside these calls, so one object must not be used by two
 * threads at once.
 */
#include "platform/system/pulse_output_control.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/tockwell_error.h"
#include "platform/system/pulse_library.h"

namespace tockwell {
namespace {

using namespace std::chrono_literals;

// A server that answers does so in milliseconds; one that is stopped or swamped is given up on
// after this, for each call, so that a later ring is asked afresh.
constexpr auto kAnswerWait = 5s;

struct MainloopFree {
  const PulseLibrary* pa;
  void operator()(pa_mainloop* mainloop) const { pa->mainloop_free(mainloop); }
};
using MainloopPointer = std::unique_ptr<pa_mainloop, MainloopFree>;

// Disconnecting first ends the connection at once, even while something else still holds a
// reference to the context; the unref then gives back this owner's own.
struct ContextEnd {
  const PulseLibrary* pa;
  void operator()(pa_context* context) const {
    pa->context_disconnect(context);
    pa->context_unref(context);
  }
};
using ContextPointer = std::unique_ptr<pa_context, ContextEnd>;

// An operation given up on is cancelled first: its answer, should it still come, then calls
// nothing that points into a call that has returned.
struct OperationEnd {
  const PulseLibrary* pa;
  void operator()(pa_operation* operation) const {
    if (pa->operation_get_state(operation) == PA_OPERATION_RUNNING) {
      pa->operation_cancel(operation);
    }
    pa->operation_unref(operation);
  }
};
using OperationPointer = std::unique_ptr<pa_operation, OperationEnd>;

// Full volume is 65536, so 32768 gives 0.5; an amplified 98304 gives 1.5 and is not cut to 1.
double FractionOf(pa_volume_t volume) {
  return static_cast<double>(volume) / PA_VOLUME_NORM;
}

// Rounds to the nearest step: 0.3 is 19660.8 steps and becomes 19661, which reads back as about
// 0.300003. The clamp comes before the cast because converting a negative or too large double to
// an unsigned integer is undefined.
pa_volume_t VolumeOf(double fraction) {
  const double volume = std::round(fraction * PA_VOLUME_NORM);
  return static_cast<pa_volume_t>(std::clamp(volume, 0.0, static_cast<double>(PA_VOLUME_MAX)));
}

struct ServerReply {
  bool done = false;
  std::string default_sink;
};

// `done` and `found` are separate because the list can end without an entry: then the wait is
// over, but there is no volume to return.
struct SinkReply {
  bool done = false;
  bool found = false;
  OutputVolume volume;
};

struct SuccessReply {
  bool done = false;
  bool succeeded = false;
};

// Sets `done` even when the server gave no information or names no default sink, so that the wait
// ends; DefaultOutput then throws on the empty name.
void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
  auto& reply = *static_cast<ServerReply*>(userdata);
  if (info != nullptr && info->default_sink_name != nullptr) {
    reply.default_sink = info->default_sink_name;
  }
  reply.done = true;
}

// Called once for an entry, with `end` 0, and again with a nonzero `end` when the list is over or
// the request failed. Only that last call sets `done`, so the operation has run its course before
// Read returns.
void OnSinkInfo(pa_context*, const pa_sink_info* info, int end, void* userdata) {
  auto& reply = *static_cast<SinkReply*>(userdata);
  if (end != 0) {
    reply.done = true;
    return;
  }
  if (info == nullptr || reply.found) {
    return;
  }
  reply.found = true;
  reply.volume.muted = info->mute != 0;
  reply.volume.channels.clear();
  for (std::uint8_t channel = 0; channel < info->volume.channels; ++channel) {
    reply.volume.channels.push_back(FractionOf(info->volume.values[channel]));
  }
}

void OnSuccess(pa_context*, int success, void* userdata) {
  auto& reply = *static_cast<SuccessReply*>(userdata);
  reply.succeeded = success != 0;
  reply.done = true;
}

class PulseOutputControl final : public OutputControl {
 public:
  PulseOutputControl(const PulseLibrary& pa, const std::string& server)
      : pa_(pa), mainloop_(pa.mainloop_new(), MainloopFree{&pa}) {
    if (!mainloop_) {
      throw TockwellError(kResultOutOfMemory, "no main loop for the sound server");
    }
    context_ = ContextPointer(pa.context_new(pa.mainloop_get_api(mainloop_.get()), "Tockwell"),
                              ContextEnd{&pa});
    if (!context_) {
      throw TockwellError(kResultOutOfMemory, "no context for the sound server");
    }
    // The call only starts connecting, so a negative result is an immediate failure; later ones
    // show in the context's state, which the wait below watches.
    if (pa.context_connect(context_.get(), server.empty() ? nullptr : server.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      throw Failure("the sound server could not be reached");
    }
    RunUntil([this] { return pa_.context_get_state(context_.get()) == PA_CONTEXT_READY; },
             "the sound server could not be reached");
  }

  // One pass of the loop that does not block. Without it the state would still be the one left by
  // the last call.
  bool StillConnected() override {
    // Takes in what the server sent meanwhile, its goodbye among it.
    pa_.mainloop_iterate(mainloop_.get(), 0, nullptr);
    return pa_.context_get_state(context_.get()) == PA_CONTEXT_READY;
  }

  std::string DefaultOutput() override {
    ServerReply reply;
    Await(pa_.context_get_server_info(context_.get(), OnServerInfo, &reply), reply.done,
          "the sound server did not say its default output");
    if (reply.default_sink.empty()) {
      throw TockwellError(kResultFail, "the sound server has no output");
    }
    return reply.default_sink;
  }

  OutputVolume Read(const std::string& output) override {
    SinkReply reply;
    Await(pa_.context_get_sink_info_by_name(context_.get(), output.c_str(), OnSinkInfo, &reply),
          reply.done, "the sound server did not describe its output");
    if (!reply.found) {
      throw TockwellError(kResultFail, "the sound server has no output " + output);
    }
    return reply.volume;
  }

  void SetMute(const std::string& output, bool muted) override {
    SuccessReply reply;
    Await(pa_.context_set_sink_mute_by_name(context_.get(), output.c_str(), muted ? 1 : 0,
                                            OnSuccess, &reply),
          reply.done, "the sound server did not change the mute");
    Check(reply, "the sound server refused to change the mute");
  }

  void SetChannels(const std::string& output, const std::vector<double>& channels) override {
    pa_cvolume volume{};
    // `volume.values` is a fixed array of PA_CHANNELS_MAX entries, so the size must be checked
    // before the copy below; it also makes the cast to eight bits lossless.
    if (channels.empty() || channels.size() > PA_CHANNELS_MAX) {
      throw TockwellError(kResultInvalidArgument, "no volume for " + output);
    }
    volume.channels = static_cast<std::uint8_t>(channels.size());
    std::transform(channels.begin(), channels.end(), volume.values, VolumeOf);
    SuccessReply reply;
    Await(pa_.context_set_sink_volume_by_name(context_.get(), output.c_str(), &volume, OnSuccess,
                                              &reply),
          reply.done, "the sound server did not change the volume");
    Check(reply, "the sound server refused to change the volume");
  }

 private:
  // Takes the reason from the context's last error, so `context_` must be set. A timeout leaves no
  // such error, which is why RunUntil words that one itself.
  TockwellError Failure(const std::string& what) const {
    return TockwellError(kResultFail,
                         what + ": " + pa_.strerror(pa_.context_errno(context_.get())));
  }

  void Check(const SuccessReply& reply, const char* refusal) const {
    if (!reply.succeeded) {
      throw Failure(refusal);
    }
  }

  // Runs the main loop until `done` holds; throws `what` when the connection fails, or when no
  // answer has come in time.
  void RunUntil(const std::function<bool()>& done, const char* what) {
    // Set once, so that unrelated events cannot stretch the wait: if they wake the poll for 2 s, 3
    // s remain.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (!done()) {
      if (!PA_CONTEXT_IS_GOOD(pa_.context_get_state(context_.get()))) {
        throw Failure(what);
      }
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= 0s) {
        throw TockwellError(kResultFail, std::string(what) + ": no answer within " +
                                             std::to_string(kAnswerWait.count()) + " s");
      }
      // At most 5,000,000, which fits an int. Less than a microsecond becomes 0, a poll that
      // returns at once; a negative timeout would wait without limit, hence the check above.
      const auto timeout = std::chrono::duration_cast<std::chrono::microseconds>(left);
      if (pa_.mainloop_prepare(mainloop_.get(), static_cast<int>(timeout.count())) < 0 ||
          pa_.mainloop_poll(mainloop_.get()) < 0 || pa_.mainloop_dispatch(mainloop_.get()) < 0) {
        throw TockwellError(kResultFail, std::string(what) + ": the main loop failed");
      }
    }
  }

  // Takes ownership of `started`, which is null when the request could not be sent. `done` must be
  // a reference into the caller's reply, since the callback changes it while the loop runs; the
  // operation is released here, before that reply goes away.
  void Await(pa_operation* started, const bool& done, const char* what) {
    const OperationPointer operation(started, OperationEnd{&pa_});
    if (!operation) {
      throw Failure(what);
    }
    RunUntil([&done] { return done; }, what);
  }

  const PulseLibrary& pa_;
  MainloopPointer mainloop_;
  // After the main loop, so that it goes first.
  ContextPointer context_;
};

}  // namespace

std::unique_ptr<OutputControl> ConnectPulseOutput(const std::string& server) {
  const PulseLibrary* pa = LoadPulseLibrary();
  if (pa == nullptr) {
    throw TockwellError(kResultFail, "PulseAudio's client library (libpulse.so.0) is missing");
  }
  return std::make_unique<PulseOutputControl>(*pa, server);
}

}  // namespace tockwell
