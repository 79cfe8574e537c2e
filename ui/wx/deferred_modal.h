#pragma once

#include <functional>
#include <utility>

#include <wx/event.h>

namespace tockwell {

// Opens a modal window once the click that asked for it has returned. A click can come from
// inside another program's call: an accessibility tool's action on a button or a menu entry runs
// within that tool's D-Bus call, which a modal loop started by the handler would hold open until
// the window closed, and the accessibility bridge then deadlocks on the next key event it reports
// from inside that loop. A click that comes while one is waiting or its window is open is dropped.
class DeferredModal {
 public:
  void Open(wxEvtHandler& owner, std::function<void()> open) {
    if (busy_) {
      return;
    }
    busy_ = true;
    owner.CallAfter([this, open = std::move(open)] {
      open();
      busy_ = false;
    });
  }

 private:
  bool busy_ = false;
};

}  // namespace tockwell
