#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>

namespace tockwell::testing {

// Dispatches events, timers included, for the given time, as a modal loop would.
void RunEventsFor(std::chrono::milliseconds span);

// Presses a button as a click would: its command goes to the button, then up to its dialog.
void Click(wxWindow* dialog, int id);

// Sends a key to a dialog as a key press on it would arrive.
void PressKey(wxWindow* dialog, int key_code);

// The access keys of every label GTK shows in the window, its buttons' own included, lower case,
// with the label's text: what GTK answers Alt and a letter with.
std::vector<std::pair<unsigned, std::string>> AccessKeysOf(wxWindow* window);

template <typename Control>
Control* ControlOf(wxWindow* dialog, int id) {
  return dynamic_cast<Control*>(dialog->FindWindow(id));
}

// What one modal window looked like when it came up.
struct SeenDialog {
  std::string caption;
  std::string message;  // message boxes only
  long style = 0;       // message boxes only
};

// Answers the modal windows of one test in order. A step returns the answer, or wxID_NONE to
// let the window run; such a step usually queues actions with CallAfter on the dialog. An
// unexpected window fails the test and is cancelled, so nothing ever waits for a person.
class ModalScript final : public wxModalDialogHook {
 public:
  using Step = std::function<int(wxDialog*)>;

  explicit ModalScript(std::vector<Step> steps);
  ~ModalScript() override;

  const std::vector<SeenDialog>& seen() const { return seen_; }
  bool finished() const { return steps_.empty(); }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override {}

 private:
  std::deque<Step> steps_;
  std::vector<SeenDialog> seen_;
};

// Steps for the common answers.
ModalScript::Step Answer(int id);
// Lets the dialog run and performs the action once its modal loop is up.
ModalScript::Step Interact(std::function<void(wxDialog*)> action);

}  // namespace tockwell::testing
