#pragma once

#include <windows.h>

#include <string>

namespace tockwell {

// The caption of every box the program shows: the executable's name.
inline constexpr const wchar_t* kApplicationName = L"MFCTockwell";

// An OK box with the error icon, modal over the owner; returns when the user has closed it.
void ShowErrorBox(HWND owner, const std::wstring& text);

// Shows the exception being handled in an error box, so that a failing handler leaves the
// window running. Call only from inside a catch block.
void ReportCurrentException(HWND owner) noexcept;

}  // namespace tockwell
