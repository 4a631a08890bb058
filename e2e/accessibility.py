#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Reads a running program's accessibility tree over AT-SPI, as a screen reader does, and
checks one thing about it; waits up to five seconds for it to hold (the tree follows the
window through events). Prints "ok: ..." and exits 0, or prints what it found and exits 1.

  accessibility.py APP has-text TEXT            some text object shows exactly TEXT
  accessibility.py APP button NAME              a push button named NAME
  accessibility.py APP cell ROWS COLUMNS ROW COLUMN NAME [STATE...]
      the one table has ROWS x COLUMNS cells; the cell at ROW, COLUMN (from 0) is named NAME,
      the table places it at that row and column, and it has every STATE (selected, focused)
  accessibility.py APP toggle NAME checked|unchecked
      a checkable button named NAME, in that state
"""
import sys
import time

import pyatspi

TIMEOUT = 5.0


class Mismatch(Exception):
    pass


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    raise Mismatch("no application named %r on the accessibility bus (there are: %s)" % (
        name, ", ".join(repr(a.name) for a in desktop if a is not None)))


def descendants(root):
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        for i in range(node.childCount - 1, -1, -1):
            child = node.getChildAtIndex(i)
            if child is not None:
                stack.append(child)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def has_text(app, wanted):
    shown = [t for t in (text_of(n) for n in descendants(app)) if t is not None]
    if wanted not in shown:
        raise Mismatch("no text object shows %r; they show %r" % (wanted, shown))
    return "a text object shows %r" % wanted


def button(app, name):
    found = [n for n in descendants(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    if name not in [n.name for n in found]:
        raise Mismatch("no push button named %r; there are %r" % (name, [n.name for n in found]))
    return "push button %r" % name


def cell(app, rows, columns, row, column, name, *wanted):
    tables = [n for n in descendants(app) if n.getRole() == pyatspi.ROLE_TABLE]
    if len(tables) != 1:
        raise Mismatch("%d objects with the role table, not one" % len(tables))
    table = tables[0].queryTable()
    size = (table.nRows, table.nColumns)
    if size != (int(rows), int(columns)):
        raise Mismatch("the table has %d rows and %d columns, not %s and %s" % (size + (rows, columns)))
    item = table.getAccessibleAt(int(row), int(column))
    if item is None:
        raise Mismatch("the table has no cell at row %s, column %s" % (row, column))
    index = item.getIndexInParent()
    place = (table.getRowAtIndex(index), table.getColumnAtIndex(index))
    if place != (int(row), int(column)):
        raise Mismatch("the cell asked for at row %s, column %s says it is at row %d, column %d"
                       % ((row, column) + place))
    if item.name != name:
        raise Mismatch("the cell at row %s, column %s is named %r, not %r" % (row, column, item.name, name))
    missing = set(wanted) - states(item)
    if missing:
        raise Mismatch("the cell at row %s, column %s lacks %s (has %s)" % (
            row, column, ", ".join(sorted(missing)), ", ".join(sorted(states(item)))))
    return "cell at row %s, column %s of the %sx%s table is %r%s" % (
        row, column, rows, columns, name, "".join(", " + s for s in wanted))


def toggle(app, name, wanted):
    found = [n for n in descendants(app) if n.name == name]
    if len(found) != 1:
        raise Mismatch("%d objects named %r, not one" % (len(found), name))
    node = found[0]
    roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
    if node.getRole() not in roles:
        raise Mismatch("%r has the role %s, not a button's" % (name, node.getRoleName()))
    have = states(node)
    if "checkable" not in have:
        raise Mismatch("%r is not checkable (states: %s)" % (name, ", ".join(sorted(have))))
    checked = "checked" in have
    if checked != (wanted == "checked"):
        raise Mismatch("%r is %s, not %s" % (name, "checked" if checked else "unchecked", wanted))
    return "%r (%s) is %s" % (name, node.getRoleName(), wanted)


CHECKS = {"has-text": has_text, "button": button, "cell": cell, "toggle": toggle}


def main(argv):
    if len(argv) < 3 or argv[2] not in CHECKS:
        sys.stderr.write(__doc__)
        return 2
    deadline = time.monotonic() + TIMEOUT
    while True:
        try:
            print("ok: " + CHECKS[argv[2]](application(argv[1]), *argv[3:]))
            return 0
        except Exception as mismatch:  # a mismatch, or the tree changing under the walk
            if time.monotonic() > deadline:
                print("FAIL: %s: %s" % (argv[1], mismatch))
                return 1
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
