"""Driving the app as assistive technology does: every control is found by
its role and accessible name over AT-SPI, never by position or object name,
and pressed through its action or, where it offers none, by the keyboard as a
screen-reader user would. The scripts that use it get the app's process id
as their argument."""

import os
import re
import os
import re
import subprocess
import sys
import time

import pyatspi

APP_PID = int(sys.argv[1]) if len(sys.argv) > 1 else 0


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
    """Gives the app's X window the keyboard when it has not got it: Xvfb
    without a window manager gives it to no window until one is chosen. (A
    window given the focus again would hand the page's focus back to the
    page's document.)"""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(APP_PID)], capture_output=True,
                             text=True).stdout.split()
    if not windows:
        fail("the app shows no window to type into")
    current = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    if current in windows:
        return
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
    deadline = time.time() + 10
    while not node.getState().contains(pyatspi.STATE_ENABLED):
        if time.time() > deadline:
            fail("%r stays disabled" % node.name)
        time.sleep(0.1)
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(names):
        if name.lower() in ("press", "click", "activate", "jump", "toggle"):
            action.doAction(i)
            return
    focus_window()
    if not node.queryComponent().grabFocus():
        fail("%r can be neither pressed nor focused (actions %r)" % (node.name, names))
    deadline = time.time() + 5
    while not node.getState().contains(pyatspi.STATE_FOCUSED):
        if time.time() > deadline:
            fail("%r did not take the focus" % node.name)
        time.sleep(0.1)
    subprocess.run(["xdotool", "key", "space"], check=True)


def focused(node):
    try:
        return node.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:
        return False


def tab_to(node, most=20):
    """Moves the keyboard focus with Tab until `node` (or something inside
    it) has it, as a keyboard user goes from control to control."""
    focus_window()
    for _ in range(most):
        if focused(node) or any(focused(child) for child in walk(node)):
            # The focus event comes over the bus a moment before the page
            # routes keys to the control.
            time.sleep(0.5)
            return
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.3)
    now = [(n.getRoleName(), n.name) for n in walk(app_root()) if focused(n)]
    fail("Tab never reached %r; the focus is on %r" % (node.name, now))


def key(name, until=None, most=10):
    """Presses the key `name` once, or until `until()` holds; after each press
    the app's answer (an event over the bus) is given time to arrive."""
    if until is None:
        subprocess.run(["xdotool", "key", name], check=True)
        time.sleep(0.3)
        return
    for _ in range(most):
        if until():
            return
        subprocess.run(["xdotool", "key", name], check=True)
        deadline = time.time() + 2
        while time.time() < deadline and not until():
            time.sleep(0.1)
    if not until():
        fail("pressing %s did not get there" % name)


def sign_on(name="demo", password="quizdeck"):
    """Waits for the app, then signs on through the organisation's web form."""
    deadline = time.time() + 60
    while app_root() is None:
        if time.time() > deadline:
            fail("the app never appeared on the accessibility bus")
        time.sleep(0.5)
    # The sign-on page is web content inside the window: its fields are
    # reached through the web engine's accessibility tree (Chromium exposes a
    # text field as an entry or, in newer versions, as text).
    name_field = wait_for((pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT), "用户名", timeout=90)
    password_field = wait_for(pyatspi.ROLE_PASSWORD_TEXT, "密码")
    button = wait_for(pyatspi.ROLE_PUSH_BUTTON, "登 录")
    type_into(name_field, name)
    type_into(password_field, password)
    if text_of(name_field) != name:
        fail("the name field reads %r" % text_of(name_field))
    press(button)


class Speech:
    """What Orca said, read from its log ($ORCA_LOG, written by
    orca_launch.py: "SPEECH OUTPUT: '…'{…}" per utterance, which may run
    over several lines). mark() remembers how much was said; said() waits
    until what was said after the mark holds every given text."""

    # (Review output ends "'[{'established…", the rest "'{'established…".)
    UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*\[?\{'established'", re.S)

    def __init__(self, path=None):
        self.path = path or os.environ["ORCA_LOG"]
        self.seen = 0

    def utterances(self):
        with open(self.path, encoding="utf-8", errors="replace") as log:
            text = log.read()
        return [" ".join(u.split()) for u in self.UTTERANCE.findall(text)]

    def mark(self):
        self.seen = len(self.utterances())

    def since(self):
        return self.utterances()[self.seen:]

    def said(self, *texts, timeout=20):
        """What was said since the mark (utterances joined by " | ") once it
        holds all `texts`; fails, quoting it, when it does not within
        `timeout` s."""
        deadline = time.time() + timeout
        while True:
            heard = " | ".join(self.since())
            if all(t in heard for t in texts):
                return heard
            if time.time() > deadline:
                fail("Orca never said %r; it said %r" % (texts, self.since()))
            time.sleep(0.3)
