#pragma once

#include <windows.h>

#include <string>

namespace tockwell {

// The text a window or control shows.
std::wstring ControlText(HWND control);

// Gives the dialog made from the template its texts in the user's language (template_texts.h),
// where the template holds the English: its caption and each control's text, set as it
// initialises. In English each text is the template's own, to the byte.
void ShowTemplateTexts(HWND dialog, int template_id);

}  // namespace tockwell
