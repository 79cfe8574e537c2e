#pragma once

namespace tockwell {

// The owner's side of a thread that calls into a service which may not answer (a speech service
// that hangs, or was stopped), and which the owner may therefore leave behind in such a call at
// the close. The thread tells it of each call, before it and after it returns.
class BlockingCallWatch {
 public:
  virtual ~BlockingCallWatch() = default;
  // Either may never return: a thread left behind stops in the next one for good, so that once
  // its owner has gone it touches nothing more, neither the library nor what the process
  // destroys as it ends (the translator that words its errors).
  virtual void Entering() = 0;
  virtual void Returned() = 0;
};

// Marks, for the calling thread's watch, a call into a library that waits for another process.
// A thread without a watch makes its calls unmarked.
class BlockingCall {
 public:
  BlockingCall();
  ~BlockingCall();
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

 private:
  BlockingCallWatch* watch_;
};

// Makes the call, marked; only the call: whatever reads the program's state (the words of a
// failure) comes after the mark, where a thread left behind never gets.
template <typename Call>
decltype(auto) MarkedCall(Call&& call) {
  const BlockingCall mark;
  return call();
}

// Gives the calling thread a watch, for this object's life.
class WatchedBlockingCalls {
 public:
  explicit WatchedBlockingCalls(BlockingCallWatch& watch);
  ~WatchedBlockingCalls();
  WatchedBlockingCalls(const WatchedBlockingCalls&) = delete;
  WatchedBlockingCalls& operator=(const WatchedBlockingCalls&) = delete;

 private:
  BlockingCallWatch* previous_;
};

}  // namespace tockwell
