#include "clock/wake_requests.h"

#include <algorithm>
#include <utility>

namespace tockwell {

WakeRequests::WakeRequests(std::unique_ptr<WakeTimer> timer, std::unique_ptr<AwakeHold> hold,
                           std::chrono::seconds lead)
    : timer_(std::move(timer)), hold_(std::move(hold)), lead_(lead) {}

WakeRequests::~WakeRequests() {
  Release();
}

void WakeRequests::Follow(std::optional<SystemStart> next_ring, TimePoint now) {
  const bool rearm = std::exchange(rearm_, false);
  const bool first = !std::exchange(told_, true);
  if (next_ring == armed_ring_ && !rearm && !first) {
    return;
  }
  const bool moved = next_ring != armed_ring_ || first;
  armed_ring_ = next_ring;
  if (!next_ring) {
    announce_ = false;  // nothing to wake for: nothing to tell
  }
  if (!timer_) {
    return;
  }
  if (next_ring) {
    timer_->Arm(std::max(now, next_ring->ring_at - lead_.count()), *next_ring);
  } else if (moved) {
    timer_->Cancel();
  }
}

void WakeRequests::AnnounceNextAnswer() {
  announce_ = true;
  rearm_ = true;
}

std::optional<std::u16string> WakeRequests::Tick(TimePoint now) {
  // Woken for the alarm, a computer falls asleep again unless something says it is in use.
  const bool waiting_for_ring =
      armed_ring_ && now >= armed_ring_->ring_at - lead_.count() && now < armed_ring_->ring_at;
  Hold(ringing_           ? AwakeHold::Level::kSystemAndDisplay
       : waiting_for_ring ? AwakeHold::Level::kSystem
                          : AwakeHold::Level::kNone);
  if (!timer_) {
    return std::nullopt;
  }
  const std::optional<WakeTimer::Report> report = timer_->TakeReport();
  if (!report) {
    return std::nullopt;
  }
  const bool asked = std::exchange(announce_, false);
  // The first answer after the start sets what the user is taken to know: they did not ask.
  const bool changed = last_answer_ && *last_answer_ != report->outcome;
  last_answer_ = report->outcome;
  if (report->outcome != WakeTimer::Outcome::kRefused || !(asked || changed)) {
    return std::nullopt;
  }
  return report->reason;
}

void WakeRequests::Ringing(bool ringing) {
  ringing_ = ringing;
  if (ringing) {
    Hold(AwakeHold::Level::kSystemAndDisplay);
  } else {
    Hold(AwakeHold::Level::kNone);
  }
}

void WakeRequests::Release() {
  ringing_ = false;
  Hold(AwakeHold::Level::kNone);
  announce_ = false;
}

bool WakeRequests::HeldBeyondTheClock() const {
  return armed_ring_ && timer_ && timer_->OutlivesTheClock();
}

void WakeRequests::Hold(AwakeHold::Level level) {
  if (!hold_ || level == held_) {
    return;
  }
  held_ = level;
  hold_->Hold(level);
}

}  // namespace tockwell
