#!/usr/bin/python3
"""Types 100 entries into the real Quillory with xdotool (no mouse event) and listens on
the accessibility bus to what a screen reader would be told.

50 buys, then 50 sells, each as a user types it: the item's first letters (pinyin
initials), Tab, the amount (sums too), Ctrl+Enter. For every entry it checks:
  - the keys: no more than the item's letters + the amount + 2;
  - what is heard: the focus moving to the suggestion that names the item, and, after
    Ctrl+Enter, the item box saying "已添加：…" with the entry as stored;
  - the main window: its journal table has one row more, and its total changed.
It prints the times from the Ctrl+Enter to the added entry heard (xdotool and the bus
included), their median and 95th percentile, and exits 1 when anything was not as typed.

Run it through bench/type_entries.sh, which builds the program, makes its data file and
starts a private X display with the accessibility bus:
  PROGRAM_FOLDER must hold `quillory` and a `data.hdb` without a logon password whose item
  lists hold the names below.
"""
import statistics
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

BUYS = [("面粉", "mf", "12.5"), ("大米", "dm", "3.2*50"), ("食用油", "syy", "89"),
        ("白糖", "bt", "12.5+7.5"), ("鸡蛋", "jd", "100-12.35"), ("酱油", "jy", "9.9"),
        ("大豆", "dd", "45/3"), ("花生", "hs", "3*4"), ("粗盐", "cy", "2.5"), ("芝麻", "zm", "18")]
SELLS = [("馒头", "mt", "1.5*20"), ("包子", "bz", "2*35"), ("花卷", "hj", "15"),
         ("油条", "yt", "1.8*40"), ("豆浆", "dj", "2*30"), ("烧饼", "sb", "45/7"),
         ("粽子", "zz", "60"), ("米糕", "mg", "3.5*10"), ("春卷", "cj", "24"), ("凉皮", "lp", "8*6")]
TIMEOUT = 10.0

heard = []  # (time, role, name, description) of every focus the bus reported


def safe(f, default=None):
    try:
        return f()
    except Exception:
        return default


def on_event(event):
    src = event.source
    if event.type.startswith("object:state-changed:focused") and not event.detail1:
        return
    heard.append((time.monotonic(), safe(lambda: src.getRoleName(), ""),
                  safe(lambda: src.name, "") or "", safe(lambda: src.description, "") or ""))


def pump(seconds=0.0):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.002)


def wait_heard(since, match):
    """The first focus heard after index `since` for which match(role, name, description)."""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        pump()
        for h in heard[since:]:
            if match(h[1], h[2], h[3]):
                return h
        time.sleep(0.005)
    return None


def windows():
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        app = safe(lambda i=i: desk.getChildAtIndex(i))
        if app is None or "quillory" not in (safe(lambda: app.name, "") or "").lower():
            continue
        for j in range(app.childCount):
            w = safe(lambda j=j: app.getChildAtIndex(j))
            if w is not None:
                yield w


def window(title):
    end = time.monotonic() + 60
    while time.monotonic() < end:
        for w in windows():
            if safe(lambda: w.name) == title:
                return w
        pump(0.1)
    raise SystemExit(f"no window {title!r}")


def find(root, pred):
    stack = [root]
    while stack:
        a = stack.pop()
        if a is None:
            continue
        if pred(a):
            return a
        role = safe(lambda: a.getRoleName(), "")
        if role in ("table", "tree table", "tree"):
            continue  # rows need not be walked
        stack.extend(safe(lambda i=i: a.getChildAtIndex(i)) for i in range(safe(lambda: a.childCount, 0)))
    return None


def keys(*names, delay=15):
    subprocess.run(["xdotool", "key", "--delay", str(delay), *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "15", text], check=True)


def focus_window(title):
    wid = subprocess.run(["xdotool", "search", "--name", title], capture_output=True,
                         text=True).stdout.split()
    if wid:
        subprocess.run(["xdotool", "windowfocus", wid[-1]], check=True)
        time.sleep(0.3)


def main():
    progdir = sys.argv[1]
    env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
    import os
    prog = subprocess.Popen([os.path.join(progdir, "quillory")], cwd="/",
                            env={**os.environ, **env}, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    pyatspi.Registry.registerEventListener(on_event, "object:state-changed:focused")
    try:
        window("登陆软件")
        focus_window("登陆软件")
        keys("Return")
        main_window = window("Quillory")
        time.sleep(1.0)
        table = find(main_window, lambda a: safe(lambda: a.name) == "Lv" or
                     safe(lambda: a.getRoleName()) == "table")
        status = find(main_window, lambda a: (safe(lambda: a.name, "") or "").startswith("合计金额"))
        rows = lambda: table.queryTable().nRows
        total = lambda: safe(lambda: status.name, "")

        focus_window("Quillory")
        times, extra_keys, faults = [], [], []
        for kind, opener, entries in (("买入", "a", BUYS), ("卖出", "e", SELLS)):
            keys(opener)
            window("添加买卖...")
            time.sleep(0.5)
            for n in range(50):
                item, letters, amount = entries[n % len(entries)]
                pressed = 0
                mark = len(heard)
                type_text(letters)
                pressed += len(letters)
                suggestion = wait_heard(mark, lambda role, name, d: role == "list item" and name == item)
                if suggestion is None:
                    faults.append(f"{item}: no suggestion heard")
                keys("Tab")
                type_text(amount)
                pressed += 1 + len(amount)
                before_rows, before_total = rows(), total()
                mark = len(heard)
                sent = time.monotonic()
                keys("ctrl+Return", delay=0)
                pressed += 1
                added = wait_heard(mark, lambda role, name, d: d.startswith(f"已添加：{kind} {item} "))
                if added is None:
                    faults.append(f"{item}: the added entry was not heard")
                    continue
                times.append((added[0] - sent) * 1000)
                if rows() != before_rows + 1 or total() == before_total:
                    faults.append(f"{item}: the main window did not show it")
                extra_keys.append(pressed - len(letters) - len(amount))
            keys("alt+c")
            time.sleep(0.5)
            focus_window("Quillory")
        heard_suggestions = 100 - sum("suggestion" in f for f in faults)
        print(f"entries typed: 100; suggestions heard: {heard_suggestions}; "
              f"added entries heard: {len(times)}; rows in the main list: {rows()}; {total()}")
        print(f"keys beyond the item's letters and the amount: at most {max(extra_keys)} (target 2)")
        if times:
            q = statistics.quantiles(times, n=20)
            print(f"Ctrl+Enter to the added entry heard: median {statistics.median(times):.1f} ms, "
                  f"95th percentile {q[18]:.1f} ms (xdotool and the bus included)")
        for f in faults:
            print("fault:", f)
        return 1 if faults or max(extra_keys) > 2 else 0
    finally:
        prog.kill()


if __name__ == "__main__":
    sys.exit(main())
