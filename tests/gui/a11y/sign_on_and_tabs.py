#!/usr/bin/python3
"""Signs on and visits the three tabs through AT-SPI alone, as a screen-reader
user would. Argument: the app's process id."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import app_root, fail, find_all, focused, press, sign_on, wait_for, walk  # noqa: E402


def check_no_noise():
    """Nothing in sight is a bare role (a layered pane), and no description
    repeats its object's name."""
    for node in walk(app_root()):
        try:
            if not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            role, name, description = node.getRole(), node.name.strip(), node.description.strip()
        except Exception:
            continue
        if role == pyatspi.ROLE_LAYERED_PANE:
            fail("a layered pane is in sight")
        if description and description == name:
            fail("%s %r has its name as its description" % (node.getRoleName(), name))


def main():
    sign_on()
    # Signed on, the keyboard is on the exam list's first row.
    rows = wait_for(pyatspi.ROLE_LIST, "考试列表", timeout=60)
    deadline = time.time() + 30
    while not any(focused(n) for n in walk(rows) if n.getRole() == pyatspi.ROLE_LIST_ITEM):
        if time.time() > deadline:
            fail("after sign-on no row of the exam list has the focus")
        time.sleep(0.3)
    # The three tabs, named by their titles.
    titles = ["考试", "查成绩", "我"]
    tabs = [wait_for(pyatspi.ROLE_PAGE_TAB, title, timeout=60) for title in titles]
    for title, tab in zip(titles, tabs):
        press(tab)
        deadline = time.time() + 10
        while not tab.getState().contains(pyatspi.STATE_SELECTED):
            if time.time() > deadline:
                fail("the tab %r did not become selected" % title)
            time.sleep(0.2)
        # A tab says its place and that it is the one shown.
        place = "第%d个，共3个，已选中" % (titles.index(title) + 1)
        if tab.description != place:
            fail("the tab %r describes itself as %r, not %r" % (title, tab.description, place))
        # The opened tab shows its page: the bar's title and its scan button.
        wait_for(pyatspi.ROLE_LABEL, title, timeout=10)
        check_no_noise()
        wait_for(pyatspi.ROLE_PUSH_BUTTON, "扫码报名", timeout=10)
        others = [t for t in titles if t != title]
        for other in others:
            if find_all(pyatspi.ROLE_LABEL, other):
                fail("the page of %r is still shown with %r" % (other, title))
            # The pages of the other tabs are not in the tree at all.
            if find_all(pyatspi.ROLE_PANEL, other, showing=False):
                fail("the page of %r is in the tree with %r" % (other, title))
        print("opened tab %s" % title, flush=True)
    print("PASS: signed on and opened every tab through assistive technology", flush=True)


main()
