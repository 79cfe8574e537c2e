#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tockwell::testing {

// Plays a user's steps from a timer of this thread, so that they run inside whichever modal
// loop the thread is in: the main window's, a dialog's, a message box's. A step answers false
// while it cannot act yet (its window has not come up) and is tried again at the next beat. A
// step never waits itself: clicks that open a box are posted, not sent.
class ModalScript {
 public:
  using Step = std::function<bool()>;

  explicit ModalScript(std::vector<Step> steps);
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  // Every step ran; false also when one gave up, after which every dialog of the thread is
  // cancelled so that the test comes back.
  bool finished() const { return next_ == steps_.size() && !gave_up_; }

 private:
  static void CALLBACK Beat(HWND, UINT, UINT_PTR, DWORD);
  void RunNext();

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int tries_ = 0;
  bool running_ = false;
  bool gave_up_ = false;
  UINT_PTR timer_ = 0;
};

// Visible dialog windows of this thread, the most recent first.
std::vector<HWND> ThreadDialogs();
// The visible dialog of this thread with this caption; null when there is none.
HWND FindDialog(const std::wstring& caption);

std::wstring TextOf(HWND window);
std::wstring ClassOf(HWND window);
// The entries of a combo box, in their order.
std::vector<std::wstring> ComboEntries(HWND combo);

// A child control as the user meets it.
struct ControlFacts {
  int id;
  std::wstring window_class;
  std::wstring text;

  friend bool operator==(const ControlFacts&, const ControlFacts&) = default;
};
void PrintTo(const ControlFacts& control, std::ostream* out);
// The children in their order, which is the tab order.
std::vector<ControlFacts> ChildrenOf(HWND dialog);

// Presses a button as a click would, through the message queue.
void PostClick(HWND dialog, int control);

}  // namespace tockwell::testing
