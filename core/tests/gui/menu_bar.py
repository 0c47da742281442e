#!/usr/bin/python3
# The menu bar of a running program as the desktop's accessibility tree holds it, for the
# GUI tests: what GTK shows, not what the page asked for.
#
#   menu_bar.py PID            prints [{"name", "x", "items", "greyed"}] as JSON: a menu's
#                              items as their names ("" for a separator), those greyed, and
#                              x the menu's left edge on the screen
#   menu_bar.py PID MENU ITEM  activates the item ITEM of the menu MENU, as a click does
#   menu_bar.py --screen PATH  saves a PNG of the whole screen, where an open menu is a
#                              window of its own beside the program's
#   menu_bar.py --dialog PID   prints {"title", "buttons", "edges"} of the program's shown
#                              dialog as JSON: its title, its buttons' names, and each
#                              button's [x, y] on the screen
# Fails with status 1 and a line on stderr when the program shows no menu bar.
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def program(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(index)
        if child is not None and child.get_process_id() == pid:
            return child
    return None


def menu_bar(node, depth=0):
    # The bar sits above the web view in the window, well before the page's own tree.
    if node.get_role() == Atspi.Role.MENU_BAR:
        return node
    if depth > 6:
        return None
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        found = child and menu_bar(child, depth + 1)
        if found:
            return found
    return None


def children(node):
    return [node.get_child_at_index(index) for index in range(node.get_child_count())]


def screen(path):
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk

    root = Gdk.get_default_root_window()
    picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    picture.savev(path, "png", [], [])
    return 0


def buttons(node, depth=0):
    if node.get_role() == Atspi.Role.PUSH_BUTTON:
        return [node]
    if depth > 14:
        return []
    return [found for child in children(node) if child for found in buttons(child, depth + 1)]


def dialog(pid):
    app = program(pid)
    # A closed dialog may stay in the tree, hidden.
    shown = app and next(
        (
            w
            for w in children(app)
            if w
            and w.get_role() in (Atspi.Role.DIALOG, Atspi.Role.FILE_CHOOSER)
            and w.get_state_set().contains(Atspi.StateType.SHOWING)
        ),
        None,
    )
    if not shown:
        print(f"no dialog in the program {pid}", file=sys.stderr)
        return 1
    named = [b for b in buttons(shown) if b.get_name()]
    edges = [b.get_extents(Atspi.CoordType.SCREEN) for b in named]
    print(
        json.dumps(
            {
                "title": shown.get_name(),
                "buttons": [b.get_name() for b in named],
                "edges": [[e.x, e.y] for e in edges],
            },
            ensure_ascii=False,
        )
    )
    return 0


def main():
    if sys.argv[1] == "--screen":
        return screen(sys.argv[2])
    if sys.argv[1] == "--dialog":
        return dialog(int(sys.argv[2]))
    pid = int(sys.argv[1])
    app = program(pid)
    bar = app and menu_bar(app)
    if not bar:
        print(f"no menu bar in the program {pid}", file=sys.stderr)
        return 1
    menus = children(bar)
    if len(sys.argv) == 4:
        menu = next(m for m in menus if m.get_name() == sys.argv[2])
        item = next(i for i in children(menu) if i.get_name() == sys.argv[3])
        item.get_action_iface().do_action(0)
        return 0
    described = [
        {
            "name": menu.get_name(),
            "x": menu.get_extents(Atspi.CoordType.SCREEN).x,
            "items": [item.get_name() for item in children(menu)],
            "greyed": [
                item.get_name()
                for item in children(menu)
                if item.get_role() != Atspi.Role.SEPARATOR
                and not item.get_state_set().contains(Atspi.StateType.SENSITIVE)
            ],
        }
        for menu in menus
    ]
    print(json.dumps(described, ensure_ascii=False))
    return 0


sys.exit(main())
