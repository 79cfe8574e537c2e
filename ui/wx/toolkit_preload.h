#pragma once

namespace tockwell {

// Work of the toolkit's that the first window would do, begun earlier so that it overlaps the
// waits of the start instead of adding to them. None of it has any effect outside the process.
// Only once the toolkit has started: a thread that reads the environment while GTK sets up the
// process's environment and locale can crash it.

// Makes Pango's font map, which reads the system's fonts through fontconfig on a thread of
// Pango's; the first text measured waits for that thread.
void StartReadingFonts();

// Waits for that thread: a process that ends at once must not end with it still running.
void FinishReadingFonts();

// Reads the desktop's theme: GTK parses its style sheets when its settings are first asked
// for, the largest part of making the first window.
void LoadDesktopTheme();

}  // namespace tockwell
