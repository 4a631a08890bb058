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
  accessibility.py APP focus-event KEY ROW COLUMN NAME
      presses KEY (xdotool) and waits for the focus event of the cell at ROW, COLUMN named NAME
  accessibility.py APP toggle NAME checked|unchecked [pressed|released]
      a checkable button (a check box, toggle button or checkable push button) named NAME,
      in that state (and held down or not)
"""
import os
import sys
import time

import pyatspi

# Waits poll or end at their event, so a generous bound costs nothing when all goes well.
TIMEOUT = float(os.environ.get("X11_TIMEOUT", "30"))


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


def toggle(app, name, wanted, press=None):
    found = [n for n in descendants(app) if n.name == name]
    if len(found) != 1:
        raise Mismatch("%d objects named %r, not one" % (len(found), name))
    node = found[0]
    roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
    if node.getRole() not in roles:
        raise Mismatch("%r has the role %s, not a button's" % (name, node.getRoleName()))
    have = states(node)
    # Check boxes and toggle buttons are checkable by their role; a push button says so.
    if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and "checkable" not in have:
        raise Mismatch("%r is not checkable (states: %s)" % (name, ", ".join(sorted(have))))
    checked = "checked" in have
    if checked != (wanted == "checked"):
        raise Mismatch("%r is %s, not %s" % (name, "checked" if checked else "unchecked", wanted))
    if press is not None and ("pressed" in have) != (press == "pressed"):
        raise Mismatch("%r is %s, not %s" % (name, "pressed" if "pressed" in have else "released", press))
    return "%r (%s) is %s%s" % (name, node.getRoleName(), wanted, ", " + press if press else "")


def place_in_table(node):
    """The (row, column) the parent table gives a cell, or None."""
    parent = node.parent
    try:
        table = parent.queryTable()
    except (AttributeError, NotImplementedError):
        return None
    index = node.getIndexInParent()
    return table.getRowAtIndex(index), table.getColumnAtIndex(index)


def focus_event(app_name, key, row, column, name):
    """Presses KEY with xdotool and waits for the focus to reach the cell at ROW, COLUMN
    named NAME, announced by an event, as a screen reader learns of it."""
    import subprocess
    from gi.repository import GLib

    application(app_name)  # there at all
    seen = []
    found = []

    def on_focus(event):
        if not event.detail1:
            return
        source = event.source
        try:
            what = (source.name, place_in_table(source))
        except Exception:  # the cell may be gone already
            return
        seen.append(what)
        if what == (name, (int(row), int(column))):
            found.append(what)
            pyatspi.Registry.stop()

    def press():
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    # Once the listener is registered with the registry and the program has heard of it;
    # a busy machine (a sanitizer build) needs more than a blink for that.
    GLib.timeout_add(1500, press)
    GLib.timeout_add(int(TIMEOUT * 1000), give_up)
    pyatspi.Registry.start()
    if not found:
        raise Mismatch("after %s no focus event for the cell %r at row %s, column %s; focus events "
                       "seen (name, (row, column)): %r" % (key, name, row, column, seen))
    return "%s moves the focus to the cell %r at row %s, column %s, with an event" % (
        key, name, row, column)


CHECKS = {"has-text": has_text, "button": button, "cell": cell, "toggle": toggle}
ONCE = {"focus-event": focus_event}  # they act, so they run once, not until they hold


def main(argv):
    if len(argv) < 3 or argv[2] not in CHECKS and argv[2] not in ONCE:
        sys.stderr.write(__doc__)
        return 2
    if argv[2] in ONCE:
        try:
            print("ok: " + ONCE[argv[2]](argv[1], *argv[3:]))
            return 0
        except Mismatch as mismatch:
            print("FAIL: %s: %s" % (argv[1], mismatch))
            return 1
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
