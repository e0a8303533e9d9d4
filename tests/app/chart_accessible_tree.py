"""The program as a screen reader finds it on the accessibility bus.

Finds twinplot's window, its three buttons and its two charts; checks the
charts' roles, names and descriptions, presses the buttons through their
actions, and hides and shows a curve through its legend row's action, each
time waiting for the change to be announced (the descriptions and states
are read through the cache that the announcements keep up to date).
Exit code 0 when everything holds, 1 with the first difference on stderr.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

# The announcements heard, as (kind, source's name) pairs.
heard = []


def hear(event):
    try:
        name = event.source.name
    except Exception:
        name = None
    heard.append((event.type, name))


def pump():
    """Hands the announcements that arrived to hear."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def fail(message):
    print("chart_accessible_tree: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, read, want, seconds=10):
    """Polls read() until want(value) holds; fails naming what otherwise."""
    end = time.monotonic() + seconds
    value = None
    while time.monotonic() < end:
        pump()
        try:
            value = read()
            if want(value):
                return value
        except Exception as error:  # the object may not be there yet
            value = error
        time.sleep(0.05)
    fail("%s: last seen %r" % (what, value))


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "twinplot":
            return app
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(app, role, name):
    for node in descendants(app):
        if node.getRole() == role and node.name == name:
            return node
    return None


def wait_to_hear(kind, source):
    """Waits for an announcement of kind from source, and forgets it."""
    def find_it():
        for i, (k, s) in enumerate(heard):
            if k == kind and s == source:
                return i
        return None
    index = wait_for("the announcement %s from %r (heard %r)" % (kind, source, heard), find_it,
                     lambda i: i is not None)
    del heard[: index + 1]


def press(app, name):
    button = find(app, pyatspi.ROLE_PUSH_BUTTON, name)
    if button is None:
        fail("no button %r" % name)
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        fail("button %r has the actions %r" % (name, names))
    action.doAction(names.index("Press"))


def rows(chart):
    return [chart.getChildAtIndex(i) for i in range(chart.childCount)]


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def main():
    app = wait_for("the application on the bus", application, lambda a: a is not None)
    charts = wait_for("two charts", lambda: [n for n in descendants(app) if n.getRole() == pyatspi.ROLE_CHART],
                      lambda c: len(c) == 2)
    names = sorted(c.name for c in charts)
    if names != ["Left chart", "Right chart"]:
        fail("the charts are named %r" % names)
    chart1 = find(app, pyatspi.ROLE_CHART, "Left chart")
    chart2 = find(app, pyatspi.ROLE_CHART, "Right chart")
    empty = "TChart. No curves. Bottom axis 0 to 0, left axis 0 to 0."
    for chart in (chart1, chart2):
        if chart.description != empty or chart.childCount != 0:
            fail("%s at start: %r, %d children" % (chart.name, chart.description, chart.childCount))

    # Listen, and give the program a moment to learn that someone does.
    pyatspi.Registry.registerEventListener(hear, "object:property-change:accessible-description",
                                           "object:state-changed:checked")
    end = time.monotonic() + 0.5
    while time.monotonic() < end:
        pump()
        time.sleep(0.02)

    created = "TChart. 3 curves, 208 points. Bottom axis -20 to 100, left axis 0 to 500."
    press(app, "create")
    wait_to_hear("object:property-change:accessible-description", "Left chart")
    wait_for("Chart1 after create", lambda: chart1.description, lambda d: d == created)
    legend = wait_for("Chart1's legend", lambda: rows(chart1), lambda r: len(r) == 3)
    row_names = [r.name for r in legend]
    if row_names != ["Series 0", "Series 1", "Series 2"]:
        fail("Chart1's rows are %r" % row_names)
    for row in legend:
        if row.getRole() != pyatspi.ROLE_LIST_ITEM or not checked(row):
            fail("row %r: role %s, checked %s" % (row.name, row.getRoleName(), checked(row)))
    if chart2.description != empty:
        fail("Chart2 after create: %r" % chart2.description)

    # The second row's action hides its curve, and again shows it.
    action = legend[1].queryAction()
    action_names = [action.getName(i) for i in range(action.nActions)]
    if "Toggle" not in action_names:
        fail("the row's actions are %r" % action_names)
    toggle = action_names.index("Toggle")
    action.doAction(toggle)
    wait_to_hear("object:state-changed:checked", "Series 1")
    wait_for("the row unchecked", lambda: checked(legend[1]), lambda c: not c)
    wait_for("Chart1 with a curve hidden", lambda: chart1.description,
             lambda d: d == "TChart. 2 of 3 curves shown, 137 points. Bottom axis -20 to 100, left axis 0 to 500.")
    action.doAction(toggle)
    wait_to_hear("object:state-changed:checked", "Series 1")
    wait_for("the row checked again", lambda: checked(legend[1]), lambda c: c)
    wait_for("Chart1 with every curve", lambda: chart1.description, lambda d: d == created)

    press(app, "save")
    press(app, "load")
    wait_to_hear("object:property-change:accessible-description", "Right chart")
    wait_for("Chart2 after load", lambda: chart2.description,
             lambda d: d.startswith("TChart. 3 curves, 208 points. Bottom axis 0 to 100, left axis "))
    wait_for("Chart2's legend", lambda: [r.name for r in rows(chart2)],
             lambda r: r == ["Series 0", "Series 1", "Series 2"])
    print("chart_accessible_tree: Chart1 %r; Chart2 %r" % (chart1.description, chart2.description))


if __name__ == "__main__":
    main()
