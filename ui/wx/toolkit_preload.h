#pragma once

namespace tockwell {

// Work of the toolkit's that the first window would do, begun earlier so that it overlaps a
// wait of the start instead of adding to it. Neither has any effect outside the process.

// Reads the desktop's theme: GTK parses its style sheets when its settings are first asked
// for, the largest part of making the first window.
void LoadDesktopTheme();

// Makes Pango's font map, which reads the system's fonts through fontconfig on a thread of
// Pango's; the first text measured waits for that thread. Only once the toolkit has started
// and the process is known to stay: a thread left running through the exit of a second start
// could crash it.
void StartReadingFonts();

}  // namespace tockwell
