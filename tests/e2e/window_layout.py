#!/usr/bin/python3
"""Checks the windows measured by window_layout.sh, one JSON file a desktop:

    window_layout.py FOLDER BASELINE LOCALE_FOLDER

Each window's controls lie inside its client area; below and to the right of them the client
area leaves no band wider than the tallest button; each control stands where it stands on the
baseline desktop, relative to the client area, within a twentieth of it; and the program wrote no
failed toolkit check. A desktop named LANG-DESKTOP shows the windows in that language: its
baseline is LANG-BASELINE, and each of its windows and controls whose English text the catalog
in LOCALE_FOLDER translates shows that translation. Prints each window's size on each desktop.
"""
import gettext
import json
import pathlib
import re
import sys

# The desktops' fonts differ (GNOME's is larger than X11's default), and labels and check boxes
# take the width of their text; a misplaced control is off by a row or more.
TOLERANCE = 0.05
# The program's own report of a failed wxWidgets check, and GTK's of a layout it cannot honour.
TOOLKIT_COMPLAINTS = ("MFCTockwell: ", "Gtk-CRITICAL", "Gtk-WARNING")
# The accessibility bridge complains of windows that closed while it still lists them: each new
# reader (every call of the test's reading tool) walks the bridge's list, whose closed labels
# answer with no state (Atk) and closed containers with no children (GTK, through the container's
# accessible). Traced to the bridge's walk, answering the test's own reads; a slow sanitized
# build keeps the closed windows listed longest. Its words, not the program's.
BRIDGE_COMPLAINTS = ("gtk_container_forall: assertion 'GTK_IS_CONTAINER (container)' failed",)


def inside(box, area):
    x, y, width, height = box
    ax, ay, awidth, aheight = area
    return ax <= x and ay <= y and x + width <= ax + awidth and y + height <= ay + aheight


def keyed(controls):
    """Controls by role and their place among those of that role: the time display's name is
    the time, which differs from one desktop to the next."""
    seen = {}
    result = {}
    for control in controls:
        role = control["role"]
        seen[role] = seen.get(role, 0) + 1
        result[(role, seen[role])] = control
    return result


def relative_centre(box, client):
    x, y, width, height = box
    cx, cy, cwidth, cheight = client
    return ((x + width / 2 - cx) / cwidth, (y + height / 2 - cy) / cheight)


def check_window(desktop, title, window, baseline, problems):
    client = window["client"]
    controls = window["controls"]
    if not controls:
        problems.append(f"{desktop}: \"{title}\" shows no control")
        return
    for control in controls:
        if not inside(control["box"], client):
            problems.append(f"{desktop}: \"{title}\": {control['role']} \"{control['name']}\" "
                            f"at {control['box']} is outside the client area {client}")
    buttons = [c["box"][3] for c in controls if c["role"] == "push button"] or [0]
    band = max(buttons)
    bottom = client[1] + client[3] - max(c["box"][1] + c["box"][3] for c in controls)
    right = client[0] + client[2] - max(c["box"][0] + c["box"][2] for c in controls)
    if bottom > band or right > band:
        problems.append(f"{desktop}: \"{title}\": an empty band of {bottom} px below and "
                        f"{right} px right of the controls (a button is {band} px tall)")
    if baseline is None:
        return
    ours, theirs = keyed(controls), keyed(baseline["controls"])
    if ours.keys() != theirs.keys():
        problems.append(f"{desktop}: \"{title}\" has other controls than on the baseline")
        return
    for key, control in ours.items():
        here = relative_centre(control["box"], client)
        there = relative_centre(theirs[key]["box"], baseline["client"])
        if max(abs(here[0] - there[0]), abs(here[1] - there[1])) > TOLERANCE:
            problems.append(f"{desktop}: \"{title}\": {key[0]} \"{control['name']}\" stands at "
                            f"{here[0]:.2f}, {here[1]:.2f} of the client area, not at "
                            f"{there[0]:.2f}, {there[1]:.2f}")


def without_access_key(text):
    return re.sub(r"&(&?)", r"\1", text)


def translations(locale_folder, language):
    """The catalog's texts as a screen reader hears them, without "&": each English text to its
    translations (two, where texts that differ only by their access key are translated apart:
    "OK" and the message box's "&OK")."""
    catalog = gettext.translation("tockwell", locale_folder, [language])._catalog
    translated = {}
    for english, text in catalog.items():
        if isinstance(english, str) and english:
            translated.setdefault(without_access_key(english), set()).add(without_access_key(text))
    return translated


def check_translated(desktop, english_windows, windows, translated, problems):
    """Every window of the English desktop is there under its translated title, and each of its
    controls whose English name the catalog translates is named so."""
    for english_title, english in english_windows.items():
        titles = translated.get(english_title, {english_title}) & windows.keys()
        title = next(iter(titles), None)
        if title is None:
            problems.append(f"{desktop}: no window for \"{english_title}\"")
            continue
        ours, theirs = keyed(windows[title]["controls"]), keyed(english["controls"])
        for key, control in theirs.items():
            name = control["name"]
            if name not in translated:
                continue
            shown = ours[key]["name"] if key in ours else None
            if shown not in translated[name]:
                problems.append(f"{desktop}: \"{title}\": {key[0]} {shown!r} is not "
                                f"{' or '.join(sorted(translated[name]))} for \"{name}\"")


def main():
    folder, baseline_name, locale_folder = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3]
    desktops = {path.stem: json.loads(path.read_text()) for path in sorted(folder.glob("*.json"))}
    problems = []
    for desktop, windows in desktops.items():
        complaints = [line for line in windows.pop("stderr").splitlines()
                      if any(word in line for word in TOOLKIT_COMPLAINTS)
                      and not any(words in line for words in BRIDGE_COMPLAINTS)]
        problems += [f"{desktop}: the program wrote: {line}" for line in complaints]
    for desktop, windows in desktops.items():
        # "de-x11": a language's two letters first.
        prefix = desktop.split("-")[0]
        language = prefix if "-" in desktop and len(prefix) == 2 else None
        baseline_desktop = f"{language}-{baseline_name}" if language else baseline_name
        baseline = desktops.get(baseline_desktop)
        if language:
            check_translated(desktop, desktops[baseline_name], windows,
                             translations(locale_folder, language), problems)
        for title, window in windows.items():
            compared = None if desktop == baseline_desktop or baseline is None \
                else baseline.get(title)
            check_window(desktop, title, window, compared, problems)
            print(f"{desktop:14} {title:18} window {window['window'][2]}x{window['window'][3]}, "
                  f"client area {window['client'][2]}x{window['client'][3]}")
    for problem in problems:
        print(problem, file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
