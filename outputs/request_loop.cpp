/*
 * Runs one request at a time from wake-up to sound. Run waits in AwaitNewer and, on each wake,
 * takes up a newer request, reopens a lost stream or retries a failed reopening. Sound starts
 * through Attempt, which calls TryOpen, closes the playback unless something is heard, and
 * publishes the result.
 */
#include "outputs/request_loop.h"

#include <optional>
#include <utility>

namespace tockwell {
namespace {

using namespace std::chrono_literals;

// How often a ringing sound's stream is looked at.
constexpr std::chrono::steady_clock::duration kWatchPeriod = 250ms;
constexpr std::chrono::steady_clock::duration kRestartRetryPeriod = 1s;

}  // namespace

RequestLoop::RequestLoop(std::shared_ptr<PlayerRequests> requests,
                         std::shared_ptr<const RingVolume> volume, SoundFileOpener open_file)
    : requests_(std::move(requests)),
      volume_(std::move(volume)),
      file_check_(std::move(open_file)),
      playback_(*volume_) {}

void RequestLoop::Run() {
  for (;;) {
    // heard_ keeps the timed wait going after a failed reopening, when the playback is closed but
    // a retry is due.
    const bool watching = playback_.open() || heard_;
    std::optional<PlayerRequests::Request> newer = requests_->AwaitNewer(
        served_.number, watching ? std::optional(kWatchPeriod) : std::nullopt);
    if (newer) {
      served_ = std::move(*newer);
      heard_ = false;
      reached_ = PlayerStage::kIdle;
      playback_.Close();
      playback_.StartAtLevelAsked();
      if (served_.quit) {
        return;
      }
      if (served_.ring) {
        Attempt(served_.deadline);
      }
    } else if (playback_.Lost()) {
      // The file played: a restart that does not get through blames the device.
      if (const std::optional<Clock::time_point> give_up = requests_->Restart(served_.number)) {
        playback_.Close();
        Attempt(*give_up);
      }
    } else if (heard_ && IsFailure(reached_) && Clock::now() >= retry_at_) {
      // Retries get two seconds of their own for the file, but the deadline Status judges by stays
      // the one Restart set.
      Attempt(Clock::now() + PlayerRequests::kStartDeadline);
    }
  }
}

void RequestLoop::Attempt(Clock::time_point give_up) {
  reached_ = TryOpen(give_up);
  if (!IsHeard(reached_)) {
    playback_.Close();
  }
  // Stays true through failed retries; a request whose first attempt fails leaves it false and is
  // not tried again.
  heard_ = heard_ || IsHeard(reached_);
  retry_at_ = Clock::now() + kRestartRetryPeriod;
  requests_->Publish(served_.number, reached_);
}

PlayerStage RequestLoop::TryOpen(Clock::time_point give_up) {
  const std::string& path = served_.path;
  // The file is looked at while the device opens.
  if (!path.empty()) {
    file_check_.Begin(path);
  }
  requests_->Publish(served_.number, PlayerStage::kOpeningDevice);
  if (!playback_.OpenDevice()) {
    file_check_.Drop();
    return PlayerStage::kNoDevice;
  }
  requests_->Publish(served_.number, PlayerStage::kCheckingFile);
  std::optional<CheckedFile> file;
  if (!path.empty()) {
    file = file_check_.Await(give_up, served_.superseded);
  }
  // kIdle is neither heard nor a failure: Attempt closes the device, its Publish is dropped as
  // outdated, and Run takes the newer request at once.
  if (served_.superseded.stop_requested()) {
    return PlayerStage::kIdle;
  }
  if (file) {
    requests_->Publish(served_.number, PlayerStage::kLoadingFile);
    if (playback_.PlayFile(std::move(*file))) {
      return PlayerStage::kPlaying;
    }
  }
  return playback_.PlayTone() ? PlayerStage::kPlayingTone : PlayerStage::kUnplayableFile;
}

}  // namespace tockwell
