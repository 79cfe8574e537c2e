/*
 * Keeps one current watch per thread, which the guard objects restore on destruction; scopes may
 * therefore nest, provided they end in reverse order on the thread that opened them.
 */
#include "core/blocking_call.h"

namespace tockwell {
namespace {

thread_local BlockingCallWatch* this_threads_watch = nullptr;

}  // namespace

BlockingCall::BlockingCall() : watch_(this_threads_watch) {
  if (watch_ != nullptr) {
    watch_->Entering();
  }
}

BlockingCall::~BlockingCall() {
  if (watch_ != nullptr) {
    watch_->Returned();
  }
}

WatchedBlockingCalls::WatchedBlockingCalls(BlockingCallWatch& watch)
    : previous_(this_threads_watch) {
  this_threads_watch = &watch;
}

WatchedBlockingCalls::~WatchedBlockingCalls() {
  this_threads_watch = previous_;
}

}  // namespace tockwell
