"""The safety net as a user meets it: backups, restores, passwords and a wipe, every question
answered by real keys (or a click) in the real program.

    tests/e2e/run.sh PROGRAM MKDATA tests/e2e/safety_net.py [SCENARIO ...]
"""
import os
import shutil
import subprocess
import time

from user import Failure, User, check, name_of, role_of, run, text_of

KEY = os.environ.get("QUILLORY_DB_KEY", "qvm2046")


def seed(path, *entries):
    """Entries put into a data file before the program opens it (what a user did earlier)."""
    sql = "".join(f"INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) VALUES "
                  f"('{t}', '{k}', '{n}', '{a}', '');" for t, k, n, a in entries)
    out = subprocess.run(["sqlcipher", path], input=f"PRAGMA key='{KEY}';{sql}", text=True,
                         capture_output=True)
    check(out.returncode == 0, f"seeding failed: {out.stderr}")


TWO = (("2026-12-01 09:00:00", "买入", "大米", "12.50"),
       ("2026-12-02 10:00:00", "卖出", "面粉", "7.50"))


def books(u, name="data.hdb", entries=TWO):
    data = u.make_data(os.path.join(u.work, name))
    seed(data, *entries)
    return data


def logon(u, password=""):
    u.wait_active("登陆软件")
    u.wait_focus("登陆密码")
    if password:
        u.type(password)
    u.key("Return")
    u.wait_active("Quillory")


def total(u):
    return u.wait("the total in the status bar", lambda: u.status("合计金额"))


def wait_total(u, text):
    u.wait(f"the total {text}", lambda: u.status("合计金额") == f"合计金额：{text}")


def data_page(u):
    """Opens the settings window on its data page, the focus on the option 数据备份."""
    u.key("s")
    u.wait_active("软件设置")
    u.key("ctrl+Tab", "ctrl+Tab")
    u.key("Tab")
    u.wait_focus("数据备份", role="radio button")


def tab_to(u, name, limit=25):
    for _ in range(limit):
        f = u.focused()
        if f is not None and name_of(f) == name:
            return f
        u.key("Tab")
    raise Failure(f"Tab never reached {name!r}")


def set_password(u, old, new):
    """The password page: the old password (none the first time) and the new one twice. The
    first is preceded by the offer of a checked copy, answered 是."""
    u.key("s")
    u.wait_active("软件设置")
    u.key("Tab")
    u.wait_focus(role="password text")
    if old:
        u.type(old)
    u.key("Tab")
    u.type(new)
    u.key("Tab")
    u.type(new)
    u.key("alt+o")
    if not old:
        u.answer("请记住这个密码", "alt+y")
    u.answer("密码修改成功！", "space" if old else "Return")
    u.key("Escape")
    u.wait_active("Quillory")


def back_up(u, target, asks=None):
    """数据备份 to a typed path; the question it `asks` first (over a file that is there,
    through a link) answered 是."""
    data_page(u)
    u.key("Tab")
    u.wait_focus("数据备份", role="text")
    u.fill(target)
    u.key("alt+o")
    if asks:
        u.answer(asks, "alt+y")
    u.answer("数据备份成功！", "Return")
    u.key("Escape")
    u.wait_active("Quillory")


def choose_restore(u):
    data_page(u)
    u.key("Down")  # the arrow moves to the other option, as with any pair of options
    u.wait_focus("数据恢复", role="radio button")
    u.key("Tab")
    return u.wait_focus("数据恢复", role="text")


def delete_first(u):
    """Selects the first entry of the list and deletes it, answering the question by keys."""
    main = u.wait_active("Quillory")
    u.click(u.cell(main, 0, 1))
    u.key("Delete")
    u.answer("是否删除本条记录？", "alt+y")


def restore_typed(u):
    """Data page → 数据恢复 → a typed path → 确定: 否 keeps the data, 是 restores it."""
    data = books(u)
    u.start(data)
    logon(u)
    wait_total(u, "20 元")
    backup = os.path.join(u.work, "usb", "databak.hdb")
    os.makedirs(os.path.dirname(backup))
    back_up(u, backup)
    check(os.path.exists(backup), "the backup file is missing")
    back_up(u, backup, asks="已经存在，是否替换它？")  # once more onto the same file
    # Through a link the user made to it: asked where it points first.
    link = os.path.join(u.work, "usb", "link.hdb")
    os.symlink(backup, link)
    back_up(u, link, asks="是一个链接，指向")
    check(os.path.islink(link), "the link was replaced by a file")
    delete_first(u)
    wait_total(u, "7.5 元")
    for answer, expected in (("alt+n", "7.5 元"), ("Return", "7.5 元"), ("alt+y", "20 元")):
        choose_restore(u)
        u.fill(backup)
        u.key("alt+o")
        said = u.answer("是否还原", answer)
        check("备份中有 2 条" in said and "当前数据有 1 条" in said, f"the question said {said!r}")
        u.answer("还原成功！" if answer == "alt+y" else "已取消数据恢复，数据没有改变。",
                 "Return")
        u.wait_active("软件设置")
        u.shot("after-" + answer)
        u.key("Escape")
        wait_total(u, expected)


def restore_with_password(u):
    """The first password, a change, and a backup made under the first one restored with it."""
    data = books(u)
    u.start(data)
    logon(u)
    set_password(u, "", "one1")  # the first: a checked copy first
    u.wait_active("Quillory")
    backup = os.path.join(u.work, "databak.hdb")
    back_up(u, backup)
    # The password changed again: the backup keeps the first one.
    set_password(u, "one1", "two2")
    delete_first(u)
    wait_total(u, "7.5 元")
    choose_restore(u)
    u.fill(backup)
    u.key("alt+o")
    u.wait_message("请输入备份文件的密码：")
    u.type("wrong")
    u.key("Return")
    u.answer("备份文件的密码不正确", "Return")  # said, and nothing changed
    wait_total(u, "7.5 元")
    u.key("alt+o")
    u.wait_message("请输入备份文件的密码：")
    u.type("one1")
    u.key("Return")
    u.answer("是否还原", "alt+y")
    said = u.answer("还原成功！", "Return")
    check("下次登陆时，请输入所还原数据的登陆密码" in said, f"the message said {said!r}")
    u.key("Escape")
    wait_total(u, "20 元")
    u.key("alt+F4")
    u.wait_exit()
    u.start(data)
    logon(u, "one1")
    wait_total(u, "20 元")


def restore_from_chooser(u):
    """Data page → 数据恢复 → "..." lists the program's own copies; one is chosen by keys."""
    data = books(u)
    u.start(data)
    logon(u)
    # The first start of the day made a copy with both entries.
    u.wait("the day's copy", lambda: (u.status("已自动备份") or "").endswith("（2 条记录）"))
    delete_first(u)
    wait_total(u, "7.5 元")
    choose_restore(u)
    u.key("Tab")
    u.wait_focus("选择要还原的备份")
    u.key("space")
    chooser = u.wait_active("选择要还原的备份")
    u.wait("the copies to be read", lambda: "2" in [
        name_of(a) for a in __import__("user").walk(chooser) if role_of(a) == "table cell"])
    u.shot("chooser")
    u.key("Home")
    u.key("alt+o")
    box = u.wait_active("软件设置")
    path = text_of(u.focused())
    check("auto-" in path, f"the chosen path is {path!r}")
    u.key("alt+o")
    u.answer("是否还原", "alt+y")
    u.answer("还原成功！", "Return")
    u.key("Escape")
    wait_total(u, "20 元")


def restore_at_logon(u):
    """A damaged data file: the logon offers a restore, done there by keys."""
    data = books(u)
    backup = os.path.join(u.work, "databak.hdb")
    shutil.copyfile(data, backup)
    with open(data, "r+b") as f:
        f.seek(100)
        f.write(b"\xa5" * 64)
    u.start(data)
    u.wait_active("登陆软件")
    u.key("Return")
    u.answer("是否从备份恢复数据", "alt+y")
    u.wait_active("请选择备份文件")
    u.key("ctrl+a")
    u.type(backup)
    u.key("Return")
    said = u.answer("是否还原", "alt+y")
    check("备份中有 2 条" in said, f"the question said {said!r}")
    u.answer("还原成功！", "Return")
    u.wait_active("登陆软件")
    u.wait_focus("登陆密码")
    u.key("Return")
    u.wait_active("Quillory")
    wait_total(u, "20 元")


def forgotten_password(u):
    """The first password with its copy; forgotten: the logon's 忘记密码 restores that copy."""
    data = books(u)
    u.start(data)
    logon(u)
    set_password(u, "", "lost1")
    u.key("alt+F4")
    u.wait_exit()
    u.start(data)
    logon_window = u.wait_active("登陆软件")
    u.type("what-was-it")
    u.key("Return")
    u.answer("密码不正确！", "Return")
    u.shot("forgot-button")
    u.key("alt+f")
    said = u.answer("登陆密码无法找回", "alt+y")
    check("设置密码前的副本" in said, f"the question said {said!r}")
    chooser = u.wait_active("选择要还原的备份")
    before = u.wait("the copy made before the password", lambda: next(
        (a for a in __import__("user").walk(chooser)
         if role_of(a) == "table cell" and name_of(a) == "设置密码前的副本"), None))
    u.wait("its figures", lambda: "20 元" in [
        name_of(a) for a in __import__("user").walk(chooser) if role_of(a) == "table cell"])
    u.shot("chooser-at-logon")
    u.click(before)
    u.key("alt+o")
    u.answer("是否还原", "alt+y")
    u.answer("还原成功！", "Return")
    u.wait_active("登陆软件")
    u.wait_focus("登陆密码")
    u.key("ctrl+a", "BackSpace", "Return")
    u.wait_active("Quillory")
    wait_total(u, "20 元")


def stick_pulled(u):
    """The copies go to a USB stick; with it pulled, the copy fails and says so, and the
    stick's folder is not made again on the PC's own disk."""
    data = books(u)
    stick = os.path.join(u.work, "media", "usb", "copies")
    setting_sql = (f"PRAGMA key='{KEY}';DELETE FROM tb_sysinf WHERE syskey = 'autobakdir';"
                   f"INSERT INTO tb_sysinf VALUES ('autobakdir', '{stick}');")
    out = subprocess.run(["sqlcipher", data], input=setting_sql, text=True, capture_output=True)
    check(out.returncode == 0, out.stderr)
    u.start(data)
    logon(u)
    said = u.wait("the copy's failure in the status bar",
                  lambda: u.status("自动备份失败"))
    check(said == f"自动备份失败：备份目录 {stick} 不存在：U 盘没有插上？", f"it said {said!r}")
    check(not os.path.exists(stick), "the stick's folder was made on the PC's disk")
    data_page(u)
    page = u.active()
    check(any("U 盘没有插上" in t for t in u.texts(page)), "the data page does not say it")
    u.shot("stick-pulled")
    u.key("Escape")


def new_pc(u):
    """The books moved to a second PC by the guide's steps: a backup to the stick on the old
    one, a restore from it on the new one, each PC's copies its own."""
    old = books(u, "old.hdb")
    stick = os.path.join(u.work, "stick")
    os.makedirs(stick)
    backup = os.path.join(stick, "databak.hdb")
    u.start(old)
    logon(u)
    back_up(u, backup)
    u.key("alt+F4")
    u.wait_exit()
    # The new PC: another home, a new empty data file made at the first start.
    u.home = os.path.join(u.work, "home2")
    os.makedirs(u.home)
    new = os.path.join(u.work, "pc2", "data.hdb")
    os.makedirs(os.path.dirname(new))
    u.start(new)
    logon(u)
    wait_total(u, "0 元")
    choose_restore(u)
    u.fill(backup)
    u.key("alt+o")
    said = u.answer("是否还原", "alt+y")
    check("当前数据有 0 条记录" in said and "备份中有 2 条" in said, f"the question said {said!r}")
    u.answer("还原成功！", "Return")
    u.key("Escape")
    wait_total(u, "20 元")
    u.key("alt+F4")
    u.wait_exit()
    check(sorted(os.listdir(stick)) == ["databak.hdb"], f"the stick holds {os.listdir(stick)}")
    u.start(new)
    logon(u)
    wait_total(u, "20 元")


def wipe(u):
    """初始化本软件: 否 keeps everything, 是 empties the books."""
    data = books(u)
    u.start(data)
    logon(u)
    for answer, expected in (("alt+n", "20 元"), ("alt+y", "0 元")):
        data_page(u)
        tab_to(u, "初始化本软件")
        u.key("space")
        u.answer("是否初始化本软件", answer)
        u.key("Escape")
        wait_total(u, expected)


if __name__ == "__main__":
    run([("restore_typed", restore_typed),
         ("restore_with_password", restore_with_password),
         ("restore_from_chooser", restore_from_chooser),
         ("restore_at_logon", restore_at_logon),
         ("forgotten_password", forgotten_password),
         ("stick_pulled", stick_pulled),
         ("new_pc", new_pc),
         ("wipe", wipe)])
