#!/usr/bin/python3
"""Signs on and visits the three tabs through AT-SPI alone, as a screen-reader
user would: every control is found by its role and accessible name, never by
position or object name. Argument: the app's process id."""

import subprocess
import sys
import time

import pyatspi

APP_PID = int(sys.argv[1])


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def app_root():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == APP_PID:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find_all(roles, name, showing=True):
    """Controls of one of `roles` (a role or a tuple of roles) named `name`."""
    roles = roles if isinstance(roles, tuple) else (roles,)
    root = app_root()
    found = []
    for node in walk(root):
        try:
            if node.getRole() not in roles or node.name.strip() != name:
                continue
            if showing and not node.getState().contains(pyatspi.STATE_SHOWING):
                continue
            found.append(node)
        except Exception:
            continue
    return found


def wait_for(role, name, timeout=60, showing=True):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = find_all(role, name, showing)
        if found:
            return found[0]
        time.sleep(0.5)
    fail("no %s named %r within %d s" % (role, name, timeout))


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def focus_window():
    """Gives the app's X window the keyboard: Xvfb without a window manager
    gives it to no window until one is chosen."""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(APP_PID)], capture_output=True,
                             text=True).stdout.split()
    if not windows:
        fail("the app shows no window to type into")
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=True)


def type_into(node, value):
    """Types through the control's editable text; by keyboard when the control
    offers none."""
    try:
        node.queryEditableText().setTextContents(value)
        if text_of(node) == value:
            return
    except NotImplementedError:
        pass
    node.queryComponent().grabFocus()
    focus_window()
    subprocess.run(["xdotool", "type", "--delay", "30", value], check=True)
    # (A password field reads as bullets: only its length shows.)
    deadline = time.time() + 5
    while node.queryText().characterCount != len(value) and time.time() < deadline:
        time.sleep(0.2)


def press(node):
    """Presses the control through its action; a control whose only action is
    to take the focus (a web page's button) is focused and pressed with the
    space bar, as a keyboard user would."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(names):
        if name.lower() in ("press", "click", "activate", "jump", "toggle"):
            action.doAction(i)
            return
    if not node.queryComponent().grabFocus():
        fail("%r can be neither pressed nor focused (actions %r)" % (node.name, names))
    deadline = time.time() + 5
    while not node.getState().contains(pyatspi.STATE_FOCUSED):
        if time.time() > deadline:
            fail("%r did not take the focus" % node.name)
        time.sleep(0.1)
    focus_window()
    subprocess.run(["xdotool", "key", "space"], check=True)


def main():
    deadline = time.time() + 60
    while app_root() is None:
        if time.time() > deadline:
            fail("the app never appeared on the accessibility bus")
        time.sleep(0.5)

    # The sign-on page is web content inside the window: its fields are
    # reached through the web engine's accessibility tree (Chromium exposes a
    # text field as an entry or, in newer versions, as text).
    name = wait_for((pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT), "用户名", timeout=90)
    password = wait_for(pyatspi.ROLE_PASSWORD_TEXT, "密码")
    sign_on = wait_for(pyatspi.ROLE_PUSH_BUTTON, "登 录")
    type_into(name, "demo")
    type_into(password, "quizdeck")
    if text_of(name) != "demo":
        fail("the name field reads %r" % text_of(name))
    press(sign_on)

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
