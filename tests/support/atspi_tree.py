#!/usr/bin/python3
"""What a screen reader sees of one program, through the accessibility bus.

    atspi_tree.py PID              one line per object of the program's windows:
                                   role|name|relations|states|x,y,width,height
    atspi_tree.py PID press NAME   performs the first action of the push button NAME
    atspi_tree.py PID windows      one line per window that shows: role|name|active (when it
                                   has the keyboard)
    atspi_tree.py PID layout NAME  the window NAME as JSON: its client area and each control's
                                   box inside it, in the window's own pixels
    atspi_tree.py PID alerts       one line per alert that shows: its text, line breaks read as
                                   spaces (a box breaks a long line where it likes)
    atspi_tree.py PID descriptions one line per object that has a description (what a reader
                                   says after its name, a tooltip's text): role|name|description
    atspi_tree.py PID text NAME    the text that the text field NAME holds

Relations are "type>target name" joined by ";"; states only those a reader announces
(focused, selected, checked). Extents are in the program's own (logical) pixels.
"""
import json
import sys

import pyatspi

ANNOUNCED = ("focused", "selected", "checked")


def program(pid):
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            return application
    sys.exit(f"no program with pid {pid} on the accessibility bus")


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def describe(node):
    relations = []
    for relation in node.getRelationSet():
        kind = pyatspi.relationToString(relation.getRelationType())
        for index in range(relation.getNTargets()):
            relations.append(f"{kind}>{relation.getTarget(index).name}")
    states = [pyatspi.stateToString(state) for state in node.getState().getStates()]
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        extents = f"{box.x},{box.y},{box.width},{box.height}"
    except NotImplementedError:
        extents = ""
    return "|".join([node.getRoleName(), node.name, ";".join(relations),
                     ",".join(state for state in states if state in ANNOUNCED), extents])


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def box_of(node):
    box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return [box.x, box.y, box.width, box.height]


def layout(window):
    """The client area is the window's largest panel: a title bar drawn by the program itself is
    a panel of its own above it. Controls are what the title bar does not hold."""
    panels = [node for node in walk(window) if node.getRoleName() == "panel"]
    client = max(panels, key=lambda panel: box_of(panel)[2] * box_of(panel)[3])
    controls = []
    for node in walk(client):
        if node is client or node.getRoleName() in ("panel", "filler") or not showing(node):
            continue
        x, y, width, height = box_of(node)
        if width > 1 and height > 1:
            controls.append({"role": node.getRoleName(), "name": node.name,
                             "box": [x, y, width, height]})
    return {"window": box_of(window), "client": box_of(client), "controls": controls}


def main():
    application = program(int(sys.argv[1]))
    if sys.argv[2:3] == ["windows"]:
        for window in application:
            if window is not None and showing(window):
                active = window.getState().contains(pyatspi.STATE_ACTIVE)
                print(f"{window.getRoleName()}|{window.name}|{'active' if active else ''}")
        return
    if sys.argv[2:3] == ["layout"]:
        for window in application:
            if window is not None and showing(window) and window.name == sys.argv[3]:
                print(json.dumps(layout(window)))
                return
        sys.exit(f"no window {sys.argv[3]!r}")
    if sys.argv[2:3] == ["alerts"]:
        for window in application:
            if window is not None and showing(window) and window.getRoleName() == "alert":
                # A box may show each line of its text as a label of its own.
                lines = [node.name for node in walk(window)
                         if node.getRoleName() == "label" and node.name]
                print(" ".join(" ".join(lines).split("\n")))
        return
    if sys.argv[2:3] == ["descriptions"]:
        for node in walk(application):
            if node.description:
                print(f"{node.getRoleName()}|{node.name}|{node.description}")
        return
    if sys.argv[2:3] == ["text"]:
        for node in walk(application):
            if node.getRoleName() == "text" and node.name == sys.argv[3] and showing(node):
                print(node.queryText().getText(0, -1))
                return
        sys.exit(f"no text field {sys.argv[3]!r}")
    if sys.argv[2:3] == ["press"]:
        for node in walk(application):
            if node.getRoleName() == "push button" and node.name == sys.argv[3]:
                node.queryAction().doAction(0)
                return
        sys.exit(f"no button {sys.argv[3]!r}")
    for node in walk(application):
        print(describe(node))


main()
