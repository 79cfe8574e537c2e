#include "tests/ui/ui_test_support.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

namespace tockwell::testing {

void RunEventsFor(std::chrono::milliseconds span) {
  wxGUIEventLoop loop;
  wxTimer stop;
  stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
  stop.StartOnce(static_cast<int>(span.count()));
  loop.Run();
}

namespace {

void CollectAccessKeys(GtkWidget* widget, void* found) {
  if (GTK_IS_LABEL(widget) && gtk_label_get_use_underline(GTK_LABEL(widget))) {
    const guint key = gtk_label_get_mnemonic_keyval(GTK_LABEL(widget));
    if (key != GDK_KEY_VoidSymbol) {
      static_cast<std::vector<std::pair<unsigned, std::string>>*>(found)->emplace_back(
          gdk_keyval_to_lower(key), gtk_label_get_text(GTK_LABEL(widget)));
    }
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), CollectAccessKeys, found);
  }
}

}  // namespace

std::vector<std::pair<unsigned, std::string>> AccessKeysOf(wxWindow* window) {
  std::vector<std::pair<unsigned, std::string>> found;
  CollectAccessKeys(window->GetHandle(), &found);
  return found;
}

void Click(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  ASSERT_NE(button, nullptr) << "no control " << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  // A window that the click opens opens once the click has returned, as here.
  wxTheApp->ProcessPendingEvents();
}

void PressKey(wxWindow* dialog, int key_code) {
  wxKeyEvent press(wxEVT_CHAR_HOOK);
  press.m_keyCode = key_code;
  press.SetEventObject(dialog);
  dialog->GetEventHandler()->ProcessEvent(press);
}

ModalScript::ModalScript(std::vector<Step> steps) : steps_(steps.begin(), steps.end()) {
  Register();
}

ModalScript::~ModalScript() {
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " step(s) unused";
}

int ModalScript::Enter(wxDialog* dialog) {
  SeenDialog seen;
  seen.caption = dialog->GetTitle().utf8_string();
  if (const auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
    seen.message = box->GetMessage().utf8_string();
    seen.style = box->GetMessageDialogStyle();
  }
  seen_.push_back(seen);
  if (steps_.empty()) {
    ADD_FAILURE() << "unexpected modal window \"" << seen.caption << "\": " << seen.message;
    return wxID_CANCEL;
  }
  const Step step = std::move(steps_.front());
  steps_.pop_front();
  return step(dialog);
}

ModalScript::Step Answer(int id) {
  return [id](wxDialog*) { return id; };
}

ModalScript::Step Interact(std::function<void(wxDialog*)> action) {
  return [action = std::move(action)](wxDialog* dialog) {
    dialog->CallAfter([dialog, action] { action(dialog); });
    return static_cast<int>(wxID_NONE);
  };
}

}  // namespace tockwell::testing
