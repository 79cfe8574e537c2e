#!/usr/bin/python3
"""What a screen reader sees of one program, through the accessibility bus.

    atspi_tree.py PID              one line per object of the program's windows:
                                   role|name|relations|states|x,y,width,height
    atspi_tree.py PID press NAME   performs the first action of the push button NAME

Relations are "type>target name" joined by ";"; states only those a reader announces
(focused, selected, checked). Extents are in the program's own (logical) pixels.
"""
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


def main():
    application = program(int(sys.argv[1]))
    if sys.argv[2:3] == ["press"]:
        for node in walk(application):
            if node.getRoleName() == "push button" and node.name == sys.argv[3]:
                node.queryAction().doAction(0)
                return
        sys.exit(f"no button {sys.argv[3]!r}")
    for node in walk(application):
        print(describe(node))


main()
