#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace tockwell {

// The clock display's two tips: the tooltip that says when the alarm rings next while the pointer
// rests on the display, and a balloon pointing at the display with a note for the user who comes
// back to the window, which stays until the user closes it.
class DisplayTips final {
 public:
  // Made once the window and its display exist; the window gets the tips' notifications.
  void Attach(HWND window, int display_id);
  // Destroyed with the window, before it goes.
  void Detach();

  void SetTip(const std::wstring& text);
  void ShowNote(const std::wstring& title, const std::wstring& text);
  void HideNote();
  bool NoteShown() const;
  // The display moved or changed its size (a change of DPI, the window moved).
  void FollowDisplay();

  HWND tip_window() const { return tip_.get(); }
  HWND note_window() const { return note_.get(); }

 private:
  struct WindowDestroyer {
    void operator()(HWND window) const noexcept {
      if (IsWindow(window)) {
        DestroyWindow(window);
      }
    }
  };
  using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

  TOOLINFOW Tool() const;
  RECT DisplayRectangle() const;

  HWND window_ = nullptr;
  int display_id_ = 0;
  Window tip_;
  Window note_;
  std::wstring tip_text_;
  std::wstring note_text_;
};

}  // namespace tockwell
