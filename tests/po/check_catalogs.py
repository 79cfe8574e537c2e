#!/usr/bin/python3
"""Checks the catalogs in po/ against the code and against each other:

    check_catalogs.py SOURCE_DIR

- po/tockwell.pot holds exactly the texts that a fresh extraction from the code finds, and no
  code writes a text that xgettext would cut short (two u"" literals in a row);
- po/LINGUAS names every .po and nothing else;
- each .po passes msgfmt --check with every message translated and none fuzzy, and holds exactly
  the template's messages;
- each translation has the English one's placeholders (%s, %d, %1$s, %%: in any order where they
  are numbered), line breaks and access key ("&"), whether or not msgfmt checks it as c-format;
- the access keys of each window (ui/window_texts.txt, and each Win32 dialog of
  ui/win32/template_texts.h) are unique in English and every language;
- the Win32 dialog templates' texts (res/tockwell.rc) are those that ui/win32/template_texts.h
  marks for the catalogs.
Prints every problem; exits 1 if there is one.
"""
import ast
import pathlib
import re
import subprocess
import sys
import tempfile

PLACEHOLDER = re.compile(r"%(?:(\d+)\$)?([sd%])")


def unquote(pieces):
    return "".join(ast.literal_eval('"' + piece + '"') for piece in pieces)


def read_catalog(path):
    """The messages of a .po or .pot file: {msgid: entry}, entry with 'plural', 'strings' (the
    msgstr forms) and 'flags'; the header is left out. Obsolete entries are listed apart."""
    entries, obsolete = {}, []
    entry, field = None, None

    def finish():
        if entry is not None and entry.get("msgid"):
            entries[entry["msgid"]] = entry

    for line in path.read_text(encoding="utf-8").splitlines() + [""]:
        if line.startswith("#~"):
            obsolete.append(line)
            continue
        if not line.strip():
            finish()
            entry, field = None, None
            continue
        if entry is None:
            entry = {"flags": set(), "plural": None, "strings": {}, "pieces": {}}
        if line.startswith("#,"):
            entry["flags"].update(flag.strip() for flag in line[2:].split(","))
            continue
        if line.startswith("#"):
            continue
        match = re.match(r'(msgid_plural|msgid|msgstr(?:\[(\d+)\])?) "(.*)"$', line)
        if match:
            field = match.group(1)
            entry["pieces"][field] = [match.group(3)]
        elif line.startswith('"') and field is not None:
            entry["pieces"][field].append(line[1:-1])
        for name, pieces in entry["pieces"].items():
            text = unquote(pieces)
            if name == "msgid":
                entry["msgid"] = text
            elif name == "msgid_plural":
                entry["plural"] = text
            else:
                index = int(name[7:-1]) if name != "msgstr" else 0
                entry["strings"][index] = text
    return entries, obsolete


def placeholders(text):
    """The text's placeholders, numbered in their order where they are not numbered already."""
    found, order = [], 0
    for match in PLACEHOLDER.finditer(text):
        number, kind = match.groups()
        if kind == "%":
            found.append(("%", 0))
            continue
        order += 1
        found.append((kind, int(number) if number else order))
    return sorted(found)


def access_key(text):
    """The letter after a single "&", lower case; None without one; "?" for more than one."""
    keys = [text[i + 1].lower() for i in range(len(text) - 1)
            if text[i] == "&" and text[i + 1] != "&" and (i == 0 or text[i - 1] != "&")]
    return None if not keys else keys[0] if len(keys) == 1 else "?"


def read_windows(path):
    """{window: [entry]}, each entry the list of the texts it shows one at a time ("A | B")."""
    windows, current = {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            current = line.strip("[]")
            windows[current] = []
        else:
            windows[current].append(line.split(" | "))
    return windows


def template_texts_of_rc(path):
    """(dialog, control, text) of each literal text in the three dialog templates."""
    texts, dialog = set(), None
    keep_as_they_are = {"", "00:00:00", "Copyright \u00a9 2026 Quillon"}
    for line in path.read_text(encoding="utf-8").splitlines():
        if match := re.match(r"(IDD_\w+) DIALOGEX", line):
            dialog = match.group(1)
        elif line.strip() == "END":
            dialog = None
        elif dialog and (match := re.match(r'CAPTION "(.*)"', line)):
            texts.add((dialog, "0", match.group(1)))
        elif dialog and (match := re.match(r'\s*CONTROL "(.*?)", (-?\w+),', line)):
            if match.group(1) not in keep_as_they_are:
                texts.add((dialog, match.group(2), match.group(1)))
        elif dialog and re.match(r"\s*CONTROL TOCKWELL_VERSION_TEXT, -1,", line):
            texts.add((dialog, "-1", "Tockwell, Version %s"))
    return texts


def template_texts_of_code(path):
    return set(re.findall(r'\{(IDD_\w+), (-?\w+), TrNoop\(u"(.*?)"\)\}', path.read_text()))


def main():
    source = pathlib.Path(sys.argv[1])
    po = source / "po"
    problems = []

    with tempfile.TemporaryDirectory() as folder:
        fresh_path = pathlib.Path(folder) / "fresh.pot"
        subprocess.run([str(po / "extract-texts.sh"), str(fresh_path)], check=True)
        fresh, _ = read_catalog(fresh_path)
    template, _ = read_catalog(po / "tockwell.pot")
    ids = lambda catalog: {(msgid, entry["plural"]) for msgid, entry in catalog.items()}
    for msgid, plural in sorted(ids(fresh) - ids(template)):
        problems.append(f"po/tockwell.pot lacks {msgid!r} (cmake --build BUILD --target tockwell-pot)")
    for msgid, plural in sorted(ids(template) - ids(fresh)):
        problems.append(f"po/tockwell.pot holds {msgid!r}, which the code no longer has")

    for path in sorted(source.glob("*/**/*.[ch]*")):
        if path.suffix in (".cpp", ".h") and "build" not in path.parts:
            if re.search(r'u"(?:[^"\\\n]|\\.)*"\s*u"', path.read_text(encoding="utf-8")):
                problems.append(f"{path.relative_to(source)}: two u\"\" literals in a row: xgettext "
                                "0.21 reads only the first; write the rest without the u")

    linguas = [name for line in (po / "LINGUAS").read_text().splitlines()
               if not line.startswith("#") for name in line.split()]
    on_disk = sorted(path.stem for path in po.glob("*.po"))
    if sorted(linguas) != on_disk:
        problems.append(f"po/LINGUAS names {sorted(linguas)}, po/ holds {on_disk}")

    windows = read_windows(source / "ui" / "window_texts.txt")
    listed = {text for entries in windows.values() for entry in entries for text in entry}
    for text in sorted(listed - template.keys()):
        problems.append(f"ui/window_texts.txt: {text!r} is no text of the code's")
    for text in sorted(msgid for msgid in template if access_key(msgid) and msgid not in listed):
        problems.append(f"ui/window_texts.txt: {text!r} has an access key and no window")

    languages = {"en": {msgid: {**entry, "strings": {0: msgid, 1: entry["plural"] or msgid}}
                        for msgid, entry in template.items()}}
    for language in linguas:
        path = po / f"{language}.po"
        check = subprocess.run(["msgfmt", "--check", "--statistics", "-o", "/dev/null", str(path)],
                               capture_output=True, text=True)
        report = check.stderr.strip()
        if check.returncode != 0 or not re.fullmatch(r"\d+ translated messages?\.", report):
            problems.append(f"po/{language}.po: msgfmt --check --statistics: {report}")
        catalog, obsolete = read_catalog(path)
        if obsolete:
            problems.append(f"po/{language}.po: {len(obsolete)} obsolete lines (#~)")
        for msgid in sorted(template.keys() - catalog.keys()):
            problems.append(f"po/{language}.po lacks {msgid!r} (cmake --build BUILD --target "
                            "tockwell-update-po, then translate it)")
        for msgid in sorted(catalog.keys() - template.keys()):
            problems.append(f"po/{language}.po holds {msgid!r}, which the template has not")
        for msgid, entry in catalog.items():
            if "fuzzy" in entry["flags"]:
                problems.append(f"po/{language}.po: {msgid!r} is fuzzy")
            for index, text in entry["strings"].items():
                english = entry["plural"] if entry["plural"] and index > 0 else msgid
                where = f"po/{language}.po: {msgid!r}" + (f" form {index}" if entry["plural"] else "")
                if not text:
                    problems.append(f"{where} is not translated")
                    continue
                if placeholders(text) != placeholders(english):
                    problems.append(f"{where}: placeholders {placeholders(text)}, the English has "
                                    f"{placeholders(english)}")
                if text.count("\n") != english.count("\n"):
                    problems.append(f"{where}: {text.count(chr(10))} line breaks, the English has "
                                    f"{english.count(chr(10))}")
                if (access_key(text) is None) != (access_key(english) is None) or \
                        access_key(text) == "?":
                    problems.append(f"{where}: access key {access_key(text)}, the English has "
                                    f"{access_key(english)}")
        languages[language] = catalog

    # The Win32 dialogs show their templates' texts together, whatever ui/window_texts.txt says.
    marked = template_texts_of_code(source / "ui" / "win32" / "template_texts.h")
    win32_windows = {}
    for dialog, control, text in sorted(marked):
        win32_windows.setdefault(f"Win32 dialog {dialog}", []).append([text])

    for language, catalog in languages.items():
        for window, entries in {**windows, **win32_windows}.items():
            keys = {}
            for entry in entries:
                # The texts of one entry never show together: they may share its key.
                entry_keys = {}
                for text in entry:
                    if text not in catalog:
                        continue
                    key = access_key(catalog[text]["strings"][0])
                    if key and key != "?":
                        entry_keys.setdefault(key, catalog[text]["strings"][0])
                for key, text in entry_keys.items():
                    keys.setdefault(key, []).append(text)
            for key, holders in keys.items():
                if len(holders) > 1:
                    problems.append(f"{language}: the {window} has the access key {key!r} twice: "
                                    f"{holders}")

    rc = template_texts_of_rc(source / "res" / "tockwell.rc")
    for item in sorted(rc - marked):
        problems.append(f"res/tockwell.rc's {item} is not in ui/win32/template_texts.h")
    for item in sorted(marked - rc):
        problems.append(f"ui/win32/template_texts.h's {item} is not in res/tockwell.rc")

    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{len(linguas)} catalogs of {len(template)} messages checked")
    sys.exit(1 if problems else 0)


main()
