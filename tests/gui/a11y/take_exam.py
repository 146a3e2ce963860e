#!/usr/bin/python3
"""Takes a sandbox exam through AT-SPI and the keyboard alone, as a
screen-reader user would: opens it from the list, agrees, downloads, starts,
answers radio, checkbox and text questions inside the question pages, steps,
reads the answer card and submits. Argument: the app's process id."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import (app_root, fail, focused, key, press, sign_on, tab_to, type_into,  # noqa: E402
                          wait_for, walk)

EXAM = "安全生产知识测验"  # E1001: radio, radio, checkbox, checkbox, text


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def first(role, prefix="", inside=None, timeout=30):
    """The first control of `role` shown whose name starts with `prefix`."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for node in walk(inside or app_root()):
            try:
                if node.getRole() == role and node.name.startswith(prefix) and showing(node):
                    return node
            except Exception:
                continue
        time.sleep(0.5)
    fail("no %s starting with %r within %d s" % (role, prefix, timeout))


def checked_boxes(doc):
    """The names of the checked boxes of a page, read afresh (the engine may
    replace a node when its state changes)."""
    return sorted(n.name for n in walk(doc) if n.getRole() == pyatspi.ROLE_CHECK_BOX and checked(n))


def page(number, count=5):
    """Waits until question `number` is on screen; its page's document."""
    wait_for(pyatspi.ROLE_LABEL, "第%d题，共%d题" % (number, count), timeout=30)
    doc = first(pyatspi.ROLE_DOCUMENT_WEB, "第%d题" % number)
    deadline = time.time() + 10
    while doc.getState().contains(pyatspi.STATE_BUSY) and time.time() < deadline:
        time.sleep(0.2)
    # The page has just come into sight: a person reads it before acting.
    time.sleep(1)
    # It is in the tree as it is, visible and showing up to the window, and
    # the pages out of sight are not in the tree at all.
    node = doc
    while node is not None and node.getRole() != pyatspi.ROLE_APPLICATION:
        state = node.getState()
        if not (state.contains(pyatspi.STATE_VISIBLE) and state.contains(pyatspi.STATE_SHOWING)):
            fail("question %d's page lies in %s %r, which is not visible and showing" %
                 (number, node.getRoleName(), node.name))
        node = node.parent
    pages = [n.name for n in walk(app_root()) if n.getRole() == pyatspi.ROLE_DOCUMENT_WEB
             and n.name.startswith("第")]
    if pages != ["第%d题" % number]:
        fail("the tree holds the pages %r with question %d in sight" % (pages, number))
    return doc


def choose(options, wanted):
    """Moves within a radio group with the arrow keys (which check as they
    move) until `wanted` is checked."""
    tab_to(options[0])
    key("Down", until=lambda: checked(wanted), most=len(options))


def main():
    sign_on()

    # The list: Tab into it, arrow down to the exam, Enter opens it.
    exams = wait_for(pyatspi.ROLE_LIST, "考试列表", timeout=60)
    row = first(pyatspi.ROLE_LIST_ITEM, EXAM, inside=exams)
    tab_to(exams)
    key("Down", until=lambda: focused(row))
    key("Return")

    # The entry screen: agree, download, start.
    agree = wait_for(pyatspi.ROLE_CHECK_BOX, "我已阅读并同意进入考试")
    press(agree)
    if not checked(agree):
        fail("the agreement did not take")
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "开始下载试卷"))
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "我要考试", timeout=60))
    print("started the exam", flush=True)

    # Question 1 (radio): B.
    doc = page(1)
    radios = [n for n in walk(doc) if n.getRole() == pyatspi.ROLE_RADIO_BUTTON]
    choose(radios, radios[1])
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "下一题"))
    # Question 2 (radio): C.
    doc = page(2)
    radios = [n for n in walk(doc) if n.getRole() == pyatspi.ROLE_RADIO_BUTTON]
    choose(radios, radios[2])
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "下一题"))
    # Question 3 (checkbox): the first two.
    doc = page(3)
    boxes = [n for n in walk(doc) if n.getRole() == pyatspi.ROLE_CHECK_BOX]
    for box in boxes[:2]:
        tab_to(box)
        before = checked_boxes(doc)
        key("space")
        deadline = time.time() + 5
        while checked_boxes(doc) == before and time.time() < deadline:
            time.sleep(0.2)
        if checked_boxes(doc) == before:
            fail("space did not tick %r" % box.name)
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "下一题"))
    # Question 4 stays unanswered; question 5 (text) is typed.
    page(4)
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "下一题"))
    doc = page(5)
    field = None
    for node in walk(doc):
        if node.getRole() in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT) and "Text" in node.get_interfaces():
            field = node
            break
    if field is None:
        fail("the text question has no field")
    tab_to(field)
    type_into(field, "Leave by the stairs")
    print("answered questions 1, 2, 3 and 5", flush=True)

    # The answer card reads which questions are answered.
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "答题卡"))
    for number, answered in [(1, True), (2, True), (3, True), (4, False), (5, True)]:
        wait_for(pyatspi.ROLE_PUSH_BUTTON, "第%d题，%s" % (number, "已答" if answered else "未答"), timeout=20)
    print("the card reads four answered and question 4 unanswered", flush=True)

    # Submitting asks first, on the application's sheet, which says what is
    # left unanswered.
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "交卷"))
    wait_for(pyatspi.ROLE_LABEL, "您还有1题未答，答案提交后不能修改，确定提交?", timeout=10)
    press(wait_for(pyatspi.ROLE_PUSH_BUTTON, "提交答案"))
    # The result page: B and C are right (2 points each), A and B of
    # question 3 are not all of it; question 5 is marked later.
    wait_for(pyatspi.ROLE_LABEL, "最终结果", timeout=30)
    wait_for(pyatspi.ROLE_LABEL, "您的客观题成绩为 4 分", timeout=10)
    print("PASS: took the exam and submitted it through assistive technology and the keyboard", flush=True)

main()
