#!/usr/bin/python3
"""Signs on and visits the three tabs through AT-SPI alone, as a screen-reader
user would. Argument: the app's process id."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import fail, find_all, press, sign_on, wait_for  # noqa: E402


def main():
    sign_on()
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
        # The opened tab shows its page: the bar's title and its scan button.
        wait_for(pyatspi.ROLE_LABEL, title, timeout=10)
        wait_for(pyatspi.ROLE_PUSH_BUTTON, "扫码报名", timeout=10)
        others = [t for t in titles if t != title]
        for other in others:
            if find_all(pyatspi.ROLE_LABEL, other):
                fail("the page of %r is still shown with %r" % (other, title))
        print("opened tab %s" % title, flush=True)
    print("PASS: signed on and opened every tab through assistive technology", flush=True)


main()
