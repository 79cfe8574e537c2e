/*
 * Shows failures in modal boxes, choosing the text by the type of the exception being handled.
 */
#include "ui/win32/error_box_win32.h"

#include <exception>
#include <new>

#include "core/text.h"
#include "core/tockwell_error.h"
#include "core/translation.h"
#include "ui/win32/wide_text.h"

namespace tockwell {

void ShowErrorBox(HWND owner, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), kApplicationName, MB_OK | MB_ICONERROR);
}

void ReportCurrentException(HWND owner) noexcept {
  // Building the texts below can itself throw, which the inner handlers do not catch; without this
  // outer try, noexcept would end the program.
  try {
    try {
      // Rethrown only to sort it by type; with no exception being handled this terminates.
      throw;
    } catch (const TockwellError& error) {
      const std::wstring text = ToWide(FromUtf8(error.what()));
      ShowErrorBox(owner, text.empty() ? ToWide(Tr(u"Internal application error.")) : text);
    } catch (const std::bad_alloc&) {
      MessageBoxW(owner, ToWide(Tr(u"Out of memory.")).c_str(), kApplicationName,
                  MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
      ShowErrorBox(owner, ToWide(Tr(u"Internal application error.")));
    }
  } catch (...) {
    // Not even the box could be shown; the window goes on.
  }
}

}  // namespace tockwell
