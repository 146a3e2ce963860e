#!/usr/bin/python3
"""What a candidate who cannot see hears from Orca, pressing only Tab,
Shift+Tab, the arrows, Space and Return, from the exam list to the answer
card: each step is checked against Orca's own log (orca_launch.py runs Orca
without a speech device and logs every utterance). Argument: the app's
process id; $ORCA_LOG is Orca's log."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyatspi  # noqa: E402

from atspi_driver import (Speech, app_root, fail, focus_window, focused, key, sign_on,  # noqa: E402
                          wait_for, walk)

EXAM = "安全生产知识测验"  # E1001: radio, radio, checkbox, checkbox, text
speech = Speech()


def step(name, keys, *expected, timeout=20):
    """Presses `keys` and waits for Orca to say all of `expected` in one
    utterance; prints what it said."""
    speech.mark()
    for k in keys:
        key(k)
    heard = speech.said(*expected, timeout=timeout)
    print("%s: Orca said %r" % (name, heard), flush=True)
    return heard


def checked_radios(doc):
    return [n.name for n in walk(doc) if n.getRole() == pyatspi.ROLE_RADIO_BUTTON
            and n.getState().contains(pyatspi.STATE_CHECKED)]


def main():
    # The window has the keyboard, as a window a candidate opened has.
    wait_for((pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT), "用户名", timeout=90)
    focus_window()
    speech.mark()
    sign_on()
    # Signed on: the focus is on the exam list's first row, and it is said.
    heard = speech.said(EXAM, "考试中", timeout=30)
    print("sign on: Orca said %r" % heard, flush=True)

    # A message the window shows by itself is said: an exam not begun yet.
    rows = wait_for(pyatspi.ROLE_LIST, "考试列表")
    items = [n for n in walk(rows) if n.getRole() == pyatspi.ROLE_LIST_ITEM]
    later = next(n for n in items if n.name.startswith("季度合规考试"))
    first = next(n for n in items if n.name.startswith(EXAM))
    key("Down", until=lambda: focused(later))
    step("an exam not begun", ["Return"], "考试还未开始，请耐心等待")
    key("Up", until=lambda: focused(first))

    step("open the exam", ["Return"], "我已阅读并同意进入考试", "check box")
    step("agree", ["space"], "checked")
    step("download", ["Tab", "space"], "我要考试", "下载完成", timeout=60)
    step("start", ["space"], "第1题，共5题", "发现火灾时", "A 110，未选", timeout=30)

    # Question 2 by the step button: Tab from the page reaches it.
    speech.mark()
    nxt = wait_for(pyatspi.ROLE_PUSH_BUTTON, "下一题")
    key("Tab", until=lambda: focused(nxt), most=8)
    heard = step("step to question 2", ["space"], "第2题，共5题", "使用灭火器灭火时", "A 火焰顶部，未选",
                 "D 烟雾最浓处，未选")

    # Tab into the page: the first choice is heard with its state, and
    # hearing it changes no answer.
    doc = [n for n in walk(app_root()) if n.getRole() == pyatspi.ROLE_DOCUMENT_WEB and n.name == "第2题"
           and n.getState().contains(pyatspi.STATE_SHOWING)]
    if not doc:
        fail("question 2's page is not in the tree")
    step("Tab to the first choice", ["Tab"], "A 火焰顶部")
    speech.said("not selected")
    if checked_radios(doc[0]):
        fail("hearing the choices chose %r" % checked_radios(doc[0]))

    # Orca's review reaches the page in sight (it is visible and showing),
    # line by line: the question and every choice with its state.
    speech.mark()
    key("Insert+KP_7")
    for _ in range(5):
        key("KP_9")
    speech.said("使用灭火器灭火时", timeout=10)
    speech.said("A 火焰顶部", "not selected", timeout=10)
    print("review: Orca read %r" % [u for u in speech.since() if "火" in u], flush=True)
    # Review reads the page, never the question out of sight.
    if any("发现火灾时" in u or "以下属于个人防护用品" in u for u in speech.since()):
        fail("review read a page out of sight: %r" % speech.since())

    # Answer with the arrows (a radio group answers as it moves), then the card.
    step("answer", ["Down"], "B 火焰中部", "selected")
    if checked_radios(doc[0]) != ["B 火焰中部"]:
        fail("the arrow chose %r" % checked_radios(doc[0]))
    card = wait_for(pyatspi.ROLE_PUSH_BUTTON, "答题卡")
    key("Tab", until=lambda: focused(card), most=8)
    step("answer card", ["space"], "答题卡，还有4题未答", "第1题，未答")

    # Submitting asks first; the sheet's question is heard with its button.
    submit = wait_for(pyatspi.ROLE_PUSH_BUTTON, "交卷")
    key("Tab", until=lambda: focused(submit), most=12)
    step("submit", ["space"], "您还有4题未答，答案提交后不能修改，确定提交?", "继续答题")
    confirm = wait_for(pyatspi.ROLE_PUSH_BUTTON, "提交答案")
    key("Tab", until=lambda: focused(confirm), most=4)
    step("confirm", ["space"], "最终结果", "您的客观题成绩为 0 分", timeout=30)
    print("PASS: Orca said every step, question 2 and its choices included", flush=True)


main()
