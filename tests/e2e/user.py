"""A user at the keyboard of the real program.

The program runs on the private X display that run.sh made, under a window manager. Every
action is a real key press or mouse click sent through XTest (xdotool), so it passes the
program's own event filters as a user's does; what the user sees is read back over the
accessibility bus (window titles, the texts of message boxes, the focused control) and in
screenshots. Nothing here presses a button through the accessibility bus: that would
bypass the program's input handling and prove nothing about a user.
"""
import os
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 20.0


def _safe(f, default=None):
    try:
        return f()
    except Exception:  # the tree changes under us: ask again
        return default


def name_of(acc):
    return (_safe(lambda: acc.name, "") or "").replace("&", "")


def role_of(acc):
    return _safe(lambda: acc.getRoleName(), "") or ""


def text_of(acc):
    t = _safe(acc.queryText)
    return (_safe(lambda: t.getText(0, -1), "") or "") if t is not None else ""


def has_state(acc, state):
    return bool(_safe(lambda: acc.getState().contains(state), False))


def walk(acc, limit=5000):
    stack, seen = [acc], 0
    while stack and seen < limit:
        a = stack.pop()
        if a is None:
            continue
        seen += 1
        yield a
        n = min(_safe(lambda: a.childCount, 0) or 0, 500)
        stack.extend(reversed([_safe(lambda i=i: a.getChildAtIndex(i)) for i in range(n)]))


class Failure(Exception):
    pass


class User:
    def __init__(self, work, exe, mkdata):
        self.work = work
        self.exe = exe
        self.mkdata = mkdata
        self.proc = None
        self.shots = 0
        self.home = os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)

    # --- the program -------------------------------------------------------------------
    def make_data(self, path):
        subprocess.run([self.mkdata, path], check=True, capture_output=True)
        return path

    def start(self, data, *args, env=None):
        e = dict(os.environ)
        e.update({"HOME": self.home, "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
                  "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                  "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
                  "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb",
                  "LANG": "zh_CN.UTF-8"})
        os.makedirs(e["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        e.update(env or {})
        log = open(os.path.join(self.work, "program.log"), "ab")
        self.proc = subprocess.Popen([self.exe, "--data", data, *args], cwd=self.work, env=e,
                                     stdout=log, stderr=subprocess.STDOUT)
        return self.proc

    def wait_exit(self, timeout=TIMEOUT):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end; open: {self.titles()}")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    # --- what the user sees --------------------------------------------------------------
    def app(self):
        desk = pyatspi.Registry.getDesktop(0)
        for i in range(_safe(lambda: desk.childCount, 0) or 0):
            a = _safe(lambda i=i: desk.getChildAtIndex(i))
            if a is not None and name_of(a).lower() == "quillory":
                return a
        return None

    def windows(self):
        a = self.app()
        if a is None:
            return []
        n = _safe(lambda: a.childCount, 0) or 0
        return [w for w in (_safe(lambda i=i: a.getChildAtIndex(i)) for i in range(n)) if w]

    def titles(self):
        return [name_of(w) for w in self.windows()]

    def active(self):
        for w in self.windows():
            if has_state(w, pyatspi.STATE_ACTIVE):
                return w
        return None

    def texts(self, window):
        """Every label and status text of a window, as the screen shows it."""
        out = []
        for a in walk(window):
            if role_of(a) in ("label", "status bar", "static"):
                t = name_of(a) or text_of(a)
                if t:
                    out.append(t)
        return out

    def wait(self, what, find, timeout=TIMEOUT):
        end = time.time() + timeout
        while time.time() < end:
            found = _safe(find)
            if found:
                return found
            time.sleep(0.15)
        self.shot("gave-up")
        raise Failure(f"gave up waiting for {what}; open windows: {self.titles()}; "
                      f"active: {name_of(self.active()) if self.active() else None}")

    def wait_active(self, title, timeout=TIMEOUT):
        """The active window once it is the one titled `title`. A window that came up behind
        no active one (the window manager gave a new process's first window no focus) is
        brought to the front the way a user does, through the window manager."""
        def find():
            w = self.active()
            return w if w is not None and name_of(w) == title else None
        try:
            return self.wait(f"the window {title!r} to be active", find, min(timeout, 5.0))
        except Failure:
            if self.active() is not None or title not in self.titles():
                if timeout <= 5.0:
                    raise
                return self.wait(f"the window {title!r} to be active", find, timeout - 5.0)
        self.bring_to_front(title)
        try:
            return self.wait(f"the window {title!r} to be active", find, 5.0)
        except Failure:
            pass
        # Still behind: a click on its title bar, above the window's own area.
        for w in self.windows():
            if name_of(w) == title:
                x, y, width, _ = w.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2),
                                str(max(y - 8, 0)), "click", "1"], capture_output=True)
        focus = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"],
                               capture_output=True, text=True)
        print(f"e2e: {title!r} came up behind; X focus on {focus.stdout.strip()!r}",
              file=sys.stderr, flush=True)
        return self.wait(f"the window {title!r} to be active", find, timeout)

    def bring_to_front(self, title):
        """What a click on the task bar does: the window manager activates the window."""
        found = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid)],
                               capture_output=True, text=True).stdout.split()
        print(f"e2e: bringing {title!r} to the front among {len(found)} windows",
              file=sys.stderr, flush=True)
        for wid in found:
            name = subprocess.run(["xdotool", "getwindowname", wid], capture_output=True,
                                  text=True).stdout.strip()
            if name == title:
                subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True,
                               timeout=10)
                # Without a window manager to ask, the focus is given directly.
                subprocess.run(["xdotool", "windowfocus", wid], capture_output=True, timeout=10)
                return

    def wait_message(self, text, timeout=TIMEOUT):
        """The active window (a message box or question) once it shows `text`."""
        def find():
            w = self.active()
            if w is not None and any(text in t for t in self.texts(w)):
                return w
            return None
        return self.wait(f"a message saying {text!r}", find, timeout)

    def message_text(self, window):
        return "\n".join(self.texts(window))

    def wait_gone(self, title, timeout=TIMEOUT):
        self.wait(f"the window {title!r} to close", lambda: title not in self.titles(), timeout)

    def focused(self):
        w = self.active()
        if w is None:
            return None
        for a in walk(w):
            if has_state(a, pyatspi.STATE_FOCUSED):
                return a
        return None

    def wait_focus(self, name=None, role=None, timeout=TIMEOUT):
        def find():
            f = self.focused()
            if f is None:
                return None
            if name is not None and name_of(f) != name.replace("&", ""):
                return None
            if role is not None and role_of(f) != role:
                return None
            return f
        return self.wait(f"the focus on {name or role!r}", find, timeout)

    def status(self, part):
        """The main window's status-bar text that starts with `part`."""
        for w in self.windows():
            if name_of(w) == "Quillory":
                for t in self.texts(w):
                    if t.startswith(part):
                        return t
        return None

    def shot(self, label):
        self.shots += 1
        path = os.path.join(self.work, f"{self.shots:02d}-{label}.png")
        subprocess.run(["import", "-window", "root", path], capture_output=True)
        return path

    # --- what the user does ---------------------------------------------------------------
    def key(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], check=True)
            time.sleep(0.25)

    def type(self, text):
        subprocess.run(["xdotool", "type", "--delay", "25", text], check=True)
        time.sleep(0.3)

    def click(self, acc):
        comp = acc.queryComponent()
        x, y, w, h = comp.getExtents(pyatspi.DESKTOP_COORDS)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2)],
                       check=True)
        time.sleep(0.15)
        subprocess.run(["xdotool", "click", "1"], check=True)
        time.sleep(0.4)

    def button(self, window, caption):
        for a in walk(window):
            if role_of(a) == "push button" and name_of(a) == caption.replace("&", "") \
                    and has_state(a, pyatspi.STATE_SHOWING):
                return a
        raise Failure(f"no button {caption!r} in {name_of(window)!r}")

    def cell(self, window, row, column):
        """A cell of the first table of a window (row and column from 0, captions left out)."""
        for a in walk(window):
            t = _safe(a.queryTable)
            if t is not None and role_of(a) in ("table", "tree table", "tree"):
                return t.getAccessibleAt(row, column)
        raise Failure(f"no table in {name_of(window)!r}")

    def answer(self, text, *keys, timeout=TIMEOUT):
        """Waits for the question or message showing `text`, then answers it by keys."""
        box = self.wait_message(text, timeout)
        said = self.message_text(box)
        title = name_of(box)
        # Keys go where the focus is: once a control of the box has it, as a user sees.
        self.wait(f"the focus in {title!r} with {text!r}",
                  lambda: self.focused() is not None and any(
                      text in t for t in self.texts(self.active())))
        self.key(*keys)
        self.wait(f"{title!r} with {text!r} to close",
                  lambda: self.active() is None or not any(
                      text in t for t in self.texts(self.active())))
        return said

    def fill(self, text):
        """Replaces what the focused text box holds by `text`, as typed."""
        self.key("ctrl+a")
        self.key("BackSpace")
        self.type(text)


def check(cond, what):
    if not cond:
        raise Failure(what)


def run(scenarios):
    """Runs each scenario with a fresh user in a folder of its own; exits 1 on a failure."""
    exe, mkdata, base = sys.argv[1], sys.argv[2], sys.argv[3]
    only = sys.argv[4:]
    failed = []
    for name, scenario in scenarios:
        if only and name not in only:
            continue
        work = os.path.join(base, name)
        os.makedirs(work, exist_ok=True)
        user = User(work, exe, mkdata)
        t0 = time.time()
        try:
            scenario(user)
            print(f"PASS {name} ({time.time() - t0:.1f} s)", flush=True)
        except Exception as e:  # report, and go on with the next scenario
            user.shot("failed")
            failed.append(name)
            print(f"FAIL {name}: {e}", flush=True)
            log = os.path.join(work, "program.log")
            if os.path.exists(log):
                print(open(log, errors="replace").read()[-2000:], flush=True)
        finally:
            user.stop()
    if failed:
        print("failed: " + ", ".join(failed) + f" (screenshots in {base})")
        sys.exit(1)
