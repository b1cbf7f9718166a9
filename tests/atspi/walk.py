#!/usr/bin/python3
"""Walks every window of the running program over the accessibility bus (AT-SPI), as a
screen reader finds it, and reports what a reader would stumble over: a window that is
not reported as one or has no title, anything inside a window that is reported as a
window of its own, a control that takes the focus without a name, a combo box without
its value as text, a table without the table interface.

It drives the program through the bus alone (press actions, typed text, a few keys)
from the logon window through every window and every settings page. Run it through
tests/atspi/walk.sh, which starts a private display and accessibility bus; it exits 1
when it found faults and 2 when the program did not come as expected.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW,
                pyatspi.ROLE_ALERT, pyatspi.ROLE_FILE_CHOOSER}
TABLE_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
               pyatspi.ROLE_TREE}
faults = []
walked = []


def wait(what, find, timeout=30, seen=None):
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = find()
        except Exception:  # the tree changes under the walk: ask again
            found = None
        if found:
            return found
        time.sleep(0.2)
    print(f"gave up waiting for {what}" + (f"; there are: {seen()}" if seen else ""),
          file=sys.stderr)
    sys.exit(2)


def application():
    for a in pyatspi.Registry.getDesktop(0):
        if a is not None and a.name == "Quillory":
            return a
    return None


APP = None


def window(title):
    """The program's active window, once it is the one titled `title`."""
    def find():
        for w in APP:
            if w is not None and w.getState().contains(pyatspi.STATE_ACTIVE) \
                    and w.name.startswith(title):
                return w
        return None
    return wait(f"the window {title}", find,
                seen=lambda: [(describe(w), w.getState().contains(pyatspi.STATE_ACTIVE))
                              for w in APP])


def descendants(obj):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        # A list's cells are its own business, as the reader's table review is.
        if child.getRole() not in TABLE_ROLES:
            yield from descendants(child)


def describe(obj):
    return f"{obj.getRoleName()} '{obj.name}'"


def check(win, label=None):
    label = label or win.name
    found = []
    if win.getRole() not in WINDOW_ROLES:
        found.append(f"not reported as a window: {describe(win)}")
    if not win.name.strip():
        found.append("no title")
    count = 0
    for obj in descendants(win):
        count += 1
        role = obj.getRole()
        state = obj.getState()
        showing = state.contains(pyatspi.STATE_SHOWING)
        if role in WINDOW_ROLES:
            found.append(f"a window inside the window: {describe(obj)}")
        if showing and state.contains(pyatspi.STATE_FOCUSABLE) \
                and state.contains(pyatspi.STATE_SENSITIVE) and not obj.name.strip() \
                and role not in (pyatspi.ROLE_SCROLL_BAR,):
            found.append(f"no name: {obj.getRoleName()}")
        if role == pyatspi.ROLE_COMBO_BOX and showing:
            try:
                text = obj.queryText()
                value = text.getText(0, text.characterCount)
            except NotImplementedError:
                value = ""
            if not value:
                found.append(f"no value: {describe(obj)}")
        if role in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
            try:
                obj.queryTable()
            except NotImplementedError:
                found.append(f"no table interface: {describe(obj)}")
    walked.append(f"{label}: {describe(win)}, {count} objects")
    faults.extend(f"{label}: {f}" for f in found)


def find(root, role, name):
    """The showing object of `role` whose name starts with `name`."""
    def search():
        for obj in descendants(root):
            if obj.getRole() == role and obj.name.startswith(name) \
                    and obj.getState().contains(pyatspi.STATE_SHOWING):
                return obj
        return None
    def seen():
        return [describe(o) for o in descendants(root) if o.getRole() == role]
    return wait(f"{name} in {root.name}", search, seen=seen)


def press(root, name, role=pyatspi.ROLE_PUSH_BUTTON):
    obj = find(root, role, name)
    action = obj.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press") if "press" in names else 0)


def type_into(root, name, text):
    box = find(root, pyatspi.ROLE_TEXT, name)
    box.queryEditableText().setTextContents(text)


# Keys by their X key symbols; Control by its key code on a plain US layout.
KEYS = {"Escape": 0xff1b, "Return": 0xff0d, "Tab": 0xff09, "BackSpace": 0xff08, "Up": 0xff52,
        "Delete": 0xffff, "b": 0x62, "h": 0x68, "p": 0x70, "w": 0x77, "x": 0x78, "y": 0x79,
        "z": 0x7a}
CONTROL = 37


def key(name, ctrl=False):
    if ctrl:
        pyatspi.Registry.generateKeyboardEvent(CONTROL, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(KEYS[name], None, pyatspi.KEY_SYM)
    if ctrl:
        pyatspi.Registry.generateKeyboardEvent(CONTROL, None, pyatspi.KEY_RELEASE)
    time.sleep(0.3)


def pump(seconds):
    """Lets the events the program sent in the meantime arrive."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.05)


def password_heard(box, where):
    """Types into the focused password box `box` and takes it back, listening to what the
    bus tells of it: nothing of the password may reach it but one "*" a character."""
    heard = []

    def hear(event):
        try:
            if event.source.getRole() == pyatspi.ROLE_PASSWORD_TEXT:
                heard.append((event.type, str(event.any_data)))
        except Exception:
            pass

    events = ["object:text-changed:insert", "object:text-changed:delete",
              "object:property-change:accessible-name",
              "object:property-change:accessible-description",
              "object:property-change:accessible-value"]
    for e in events:
        pyatspi.Registry.registerEventListener(hear, e)
    pump(0.5)
    box.queryComponent().grabFocus()
    wait(f"the focus in {where}", lambda: box.getState().contains(pyatspi.STATE_FOCUSED))
    for k in ("p", "w", "BackSpace"):
        key(k)
    pump(1)
    text = box.queryText()
    shown = text.getText(0, text.characterCount)
    key("BackSpace")
    pump(0.5)
    for e in events:
        pyatspi.Registry.deregisterEventListener(hear, e)
    said = "".join(data for _, data in heard)
    inserts = [data for kind, data in heard if kind.endswith("insert")]
    if len(inserts) < 2 or any(c in said + shown for c in "pw"):
        faults.append(f"{where}: the password reached the bus: {heard}, text {shown!r}")
    walked.append(f"{where}: typed 'pw' and a backspace, heard {heard}")


def date_heard(picker, where):
    """Moves the date picker on by Up, listening: the focus stays on the picker; the closed
    calendar under it must not claim it, or a reader speaks the calendar, not the date."""
    focused = []

    def hear(event):
        try:
            if event.detail1 == 1 or event.type.startswith("focus"):
                focused.append(describe(event.source))
        except Exception:
            pass

    events = ["object:state-changed:focused", "focus:"]
    for e in events:
        pyatspi.Registry.registerEventListener(hear, e)
    picker.queryComponent().grabFocus()
    wait(f"the focus in {where}", lambda: picker.getState().contains(pyatspi.STATE_FOCUSED))
    pump(0.5)
    focused.clear()
    key("Up")
    pump(1)
    for e in events:
        pyatspi.Registry.deregisterEventListener(hear, e)
    if focused:
        faults.append(f"{where}: Up moved the focus to {focused}")
    walked.append(f"{where}: Up, focus heard on {focused or 'nothing else'}")


def notified(text, where):
    """Waits for the program to tell a reader `text` (the start of it) as a notification,
    which it does for a result shown without a move of the focus."""
    def find():
        for win in APP:
            if win is None:
                continue
            for obj in [win, *descendants(win)]:
                if obj.getRole() == pyatspi.ROLE_NOTIFICATION and obj.name.startswith(text) \
                        and obj.getState().contains(pyatspi.STATE_SHOWING):
                    return obj
        return None
    end = time.time() + 5
    while time.time() < end:
        try:
            if find():
                walked.append(f"{where}: told {text!r}")
                return
        except Exception:
            pass
        time.sleep(0.1)
    faults.append(f"{where}: never told {text!r}")


def visit(title):
    """Waits for the window titled `title` to be the active one and walks it."""
    win = window(title)
    check(win)
    return win


def show_page(tab):
    tab.queryAction().doAction(0)
    wait(f"page {tab.name}", lambda: tab.getState().contains(pyatspi.STATE_SELECTED))


def main():
    global APP
    APP = wait("the program on the bus", application)

    logon = visit("登陆软件")
    password_heard(find(logon, pyatspi.ROLE_PASSWORD_TEXT, "登陆密码"), "登陆软件, 登陆密码")
    press(logon, "登陆")

    main_window = visit("Quillory")

    # A first start has no item names: the question leads to the settings.
    press(main_window, "买入物品")
    question = visit("提示信息")
    press(question, "是")

    settings = window("软件设置")
    notified("修改密码 页", "软件设置")
    tabs = find(settings, pyatspi.ROLE_PAGE_TAB_LIST, "")
    for i in range(tabs.childCount):
        tab = tabs.getChildAtIndex(i)
        show_page(tab)
        check(settings, f"软件设置, {tab.name}")
        if tab.name == "修改密码":
            for box in [o for o in descendants(settings)
                        if o.getRole() == pyatspi.ROLE_PASSWORD_TEXT
                        and o.getState().contains(pyatspi.STATE_SHOWING)]:
                password_heard(box, f"软件设置, {box.name}")
        if tab.name == "数据库操作":
            # A wipe is asked with 否 as the default, which an Enter in haste takes.
            press(settings, "初始化")
            question = visit("提示信息")
            no = find(question, pyatspi.ROLE_PUSH_BUTTON, "否")
            if not no.getState().contains(pyatspi.STATE_IS_DEFAULT):
                faults.append("提示信息 (初始化): 否 is not the default button")
            walked.append("提示信息 (初始化): default " +
                          ("否" if no.getState().contains(pyatspi.STATE_IS_DEFAULT) else "是"))
            press(question, "否")
            settings = window("软件设置")
            # A copy made now is told when it is done.
            press(settings, "立即备份")
            notified("已自动备份：", "软件设置, 立即备份")
    show_page(find(tabs, pyatspi.ROLE_PAGE_TAB, "基本信息"))
    press(settings, "增加")
    add_name = visit("添加收入类型")
    type_into(add_name, "收入类型", "面粉")
    press(add_name, "保存")
    settings = window("软件设置")
    key("Escape")

    main_window = window("Quillory")
    press(main_window, "买入物品")
    entry = visit("添加买卖")
    type_into(entry, "买入花费金额", "12.50")
    press(entry, "添加")

    main_window = window("Quillory")
    rows = find(main_window, pyatspi.ROLE_TABLE, "账目列表")
    wait("the new entry in the list", lambda: rows.queryTable().nRows >= 1)
    # Tab into the list selects its row, as the keyboard user finds it.
    find(main_window, pyatspi.ROLE_PUSH_BUTTON, "软件设置").queryComponent().grabFocus()
    key("Tab")
    wait("the row selected", lambda: rows.queryTable().nSelectedRows == 1)
    key("Return")  # edits it
    edit = visit("修改数据")
    press(edit, "取消")
    main_window = window("Quillory")
    key("h", ctrl=True)
    visit("修改记录")
    key("Escape")
    main_window = window("Quillory")
    # Undo and redo are told as the status bar shows them.
    key("z", ctrl=True)
    notified("已撤销：", "Quillory, Ctrl+Z")
    key("y", ctrl=True)
    notified("已重做：", "Quillory, Ctrl+Y")
    # An entry deleted and put back from the bin is told back.
    wait("the entry back", lambda: rows.queryTable().nRows >= 1)
    rows.queryTable().addRowSelection(0)
    key("Delete")
    press(visit("提示信息"), "是")
    main_window = window("Quillory")
    key("b", ctrl=True)
    recycle = visit("回收站")
    binned = find(recycle, pyatspi.ROLE_TABLE, "")
    wait("the entry in the bin", lambda: binned.queryTable().nRows >= 1)
    binned.queryTable().addRowSelection(0)
    press(recycle, "恢复")
    notified("已恢复：", "回收站, 恢复")
    key("Escape")

    main_window = window("Quillory")
    press(main_window, "收支查询")
    query = visit("查询统计")
    pickers = [o for o in descendants(query) if o.getRole() == pyatspi.ROLE_SPIN_BUTTON
               and o.getState().contains(pyatspi.STATE_SHOWING)]
    if not pickers:
        faults.append("查询统计: no date picker found")
    for picker in pickers[:1]:
        date_heard(picker, f"查询统计, {picker.name}")
    # What typing in the search box found is told once the keys pause.
    search = find(query, pyatspi.ROLE_TEXT, "查找")
    search.queryComponent().grabFocus()
    wait("the focus in 查找", lambda: search.getState().contains(pyatspi.STATE_FOCUSED))
    key("x")
    notified("共 ", "查询统计, 查找")
    key("BackSpace")
    press(query, "图表")
    chart = visit("收支图表")
    press(chart, "关闭")
    query = window("查询统计")
    press(query, "按物品汇总")
    visit("按物品汇总")
    key("Escape")
    query = window("查询统计")
    press(query, "打印")
    visit("打印预览")
    key("Escape")
    query = window("查询统计")
    press(query, "关闭")

    main_window = window("Quillory")
    press(main_window, "关于本程序", pyatspi.ROLE_IMAGE)
    visit("关于")
    key("Escape")
    window("Quillory")

    print("\n".join(walked))
    if faults:
        print("\n".join(faults))
        return 1
    print(f"{len(walked)} windows, no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
