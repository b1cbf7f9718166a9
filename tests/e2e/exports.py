"""Exports and PDFs as a user meets them: every file chooser and question answered by keys,
the books and their backup refused as targets whatever 替换？ was answered, the rest written.

    tests/e2e/run.sh PROGRAM MKDATA tests/e2e/exports.py [SCENARIO ...]
"""
import datetime
import os
import stat
import subprocess

from safety_net import KEY, books, logon, wait_total
from user import check, run

# Today's, which the query lists at first.
TODAY = datetime.date.today().isoformat()
ENTRIES = ((f"{TODAY} 09:00:00", "买入", "大米", "12.50"),
           (f"{TODAY} 10:00:00", "卖出", "面粉", "7.50"))


def setting(path, key, value):
    out = subprocess.run(["sqlcipher", path], text=True, capture_output=True,
                         input=f"PRAGMA key='{KEY}';"
                               f"DELETE FROM tb_sysinf WHERE syskey = '{key}';"
                               f"INSERT INTO tb_sysinf VALUES ('{key}', '{value}');")
    check(out.returncode == 0, out.stderr)


def save_as(u, title, path, replace=False):
    """In Qt's file chooser titled `title`: the whole name typed, Return, 是 to 替换？."""
    u.wait_active(title)
    u.key("ctrl+a")
    u.type(path)
    u.key("Return")
    if replace:
        u.answer("替换", "alt+y")


def export(u, window, chooser, target, refusal=None):
    """The window's 导出 (Alt+E) to `target`: refused with `refusal` after 替换？ 是, or
    written; back in `window` after."""
    u.key("alt+e")
    save_as(u, chooser, target, replace=refusal is not None)
    said = u.answer("导出失败" if refusal else "已导出", "Return")
    check(refusal is None or refusal in said, f"the refusal said {said!r}")
    u.wait_active(window)


def owner_only(path):
    return stat.S_IMODE(os.stat(path).st_mode) == 0o600


def query_exports(u):
    """查询统计 → 导出: onto the data file and onto the backup refused, a CSV and a workbook made."""
    data = books(u, entries=ENTRIES)
    backup = os.path.join(u.work, "stick", "databak.hdb")
    os.makedirs(os.path.dirname(backup))
    with open(backup, "wb") as f:
        f.write(b"the shop's only backup")
    setting(data, "datapath", backup)
    before = open(data, "rb").read()
    u.start(data)
    logon(u)
    u.key("f")
    u.wait_active("查询统计")
    for target, kind in ((data, "是数据文件"), (backup, "是您的数据备份文件")):
        export(u, "查询统计", "导出查询结果", target, kind)
    check(open(backup, "rb").read() == b"the shop's only backup", "the backup was written over")
    csv = os.path.join(u.work, "out", "list.csv")
    xlsx = os.path.join(u.work, "out", "list.xlsx")
    os.makedirs(os.path.dirname(csv))
    for target in (csv, xlsx):
        export(u, "查询统计", "导出查询结果", target)
        check(os.path.getsize(target) > 0 and owner_only(target), f"{target} not written whole")
    check("大米" in open(csv, encoding="utf-8-sig").read(), "the CSV lacks the entries")
    # 按物品汇总 → 导出: the same guard, the same whole file.
    u.key("alt+i")
    u.wait_active("按物品汇总")
    export(u, "按物品汇总", "导出按物品汇总", data, "是数据文件")
    items = os.path.join(u.work, "out", "items.csv")
    export(u, "按物品汇总", "导出按物品汇总", items)
    check("面粉" in open(items, encoding="utf-8-sig").read() and owner_only(items),
          "the totals by item are not written whole")
    u.key("alt+c")
    u.wait_active("查询统计")
    u.shot("query")
    u.key("alt+c")
    u.wait_active("Quillory")
    check(sorted(os.listdir(os.path.dirname(csv))) == ["items.csv", "list.csv", "list.xlsx"],
          f"left beside the exports: {os.listdir(os.path.dirname(csv))}")
    u.key("alt+F4")
    u.wait_exit()
    check(open(data, "rb").read()[:16] == before[:16], "the data file changed its header")
    u.start(data)
    logon(u)


def open_close(u):
    """Today's two entries with the day's close on; 日结 opened (Ctrl+J). The data file."""
    data = books(u, entries=ENTRIES)
    setting(data, "boolclose", "1")
    u.start(data)
    logon(u)
    u.key("ctrl+j")
    u.wait_active("日结")
    return data


def close_pdf(u):
    """日结 → 存为 PDF: onto the data file refused after 替换？ 是; a PDF written, owner-only."""
    data = open_close(u)
    u.key("alt+f")
    save_as(u, "存为 PDF", data, replace=True)
    said = u.answer("存为 PDF 失败", "Return")
    check("是数据文件" in said, f"the refusal said {said!r}")
    pdf = os.path.join(u.work, "close.pdf")
    u.wait_active("日结")
    u.key("alt+f")
    save_as(u, "存为 PDF", pdf)
    u.answer("已写入", "Return")
    check(open(pdf, "rb").read(4) == b"%PDF" and owner_only(pdf), "the PDF is not whole")
    u.shot("close")
    u.key("Escape")
    u.wait_active("Quillory")
    u.key("alt+F4")
    u.wait_exit()
    # The books still open.
    u.start(data)
    logon(u)


def long_report_pdf(u):
    """打印 of a report too long to preview: 是 writes it straight into a PDF, never onto the
    data file; the PDF written whole and owner-only."""
    data = books(u, entries=())
    sql = (f"PRAGMA key='{KEY}';INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
           f"SELECT '{TODAY} 09:00:00', '卖出', '米', '1.00', '' FROM n;")
    out = subprocess.run(["sqlcipher", data], input=sql, text=True, capture_output=True)
    check(out.returncode == 0, out.stderr)
    u.start(data)
    logon(u)
    u.key("f")
    u.wait_active("查询统计")
    pdf = os.path.join(u.work, "report.pdf")
    for target, done in ((data, "写 PDF失败"), (pdf, "已写入")):
        u.key("alt+p")
        said = u.answer("是否直接把它写成 PDF 文件", "alt+y")
        check("这份报表共有" in said, f"the question said {said!r}")
        save_as(u, "写成 PDF 文件", target, replace=target == data)
        said = u.answer(done, "Return", timeout=60)
        check(target != data or "是数据文件" in said, f"the refusal said {said!r}")
        u.wait_active("查询统计")
    check(open(pdf, "rb").read(4) == b"%PDF" and owner_only(pdf), "the PDF is not whole")
    u.key("alt+c")
    u.wait_active("Quillory")
    wait_total(u, "20000 元")


def print_to_file(u):
    """日结 → 打印 → the print dialog's 打印到文件 (PDF): onto the data file refused after the
    dialog's own 覆盖？ 是; onto a file of the user's written whole, owner-only."""
    data = books(u, entries=ENTRIES)
    setting(data, "boolclose", "1")
    before = open(data, "rb").read()
    pdf = os.path.join(u.work, "printed.pdf")
    u.start(data)
    logon(u)
    u.key("ctrl+j")
    u.wait_active("日结")
    for target, said in ((data, "打印失败"), (pdf, None)):
        u.key("alt+p")
        preview = u.wait_active("打印预览 - 日结")
        u.click(u.button(preview, "打印"))  # the preview's tool bar
        u.wait_active("打印")
        u.key("alt+f")
        u.wait_focus("输出文件(F)：")
        u.fill(target)
        u.key("alt+p")
        if target == data:
            u.answer("覆盖", "alt+y")
            told = u.answer(said, "Return")
            check("是数据文件" in told, f"the refusal said {told!r}")
        u.wait("the print to end", lambda: "打印" not in u.titles())
        if "打印预览 - 日结" in u.titles():
            u.wait_active("打印预览 - 日结")
            u.key("Escape")
        u.wait_active("日结")
    check(open(data, "rb").read() == before, "the data file was written")
    u.wait("the PDF", lambda: os.path.exists(pdf))
    check(open(pdf, "rb").read(4) == b"%PDF" and owner_only(pdf), "the PDF is not whole")
    check(sorted(f for f in os.listdir(u.work) if f.endswith(".pdf")) == ["printed.pdf"],
          "something was left beside the PDF")


def closed_day(u):
    """日结 → 结账; a delete on the closed day asks to open it again: 否 keeps the entry,
    是 opens the day and deletes it."""
    data = open_close(u)
    u.key("alt+k")
    u.wait("the day closed", lambda: any(t.startswith("已结账") for t in u.texts(u.active())))
    u.key("Escape")
    main = u.wait_active("Quillory")
    for answer, total in (("alt+n", "20 元"), ("alt+y", "7.5 元")):
        u.click(u.cell(main, 0, 1))
        u.key("Delete")
        u.answer("是否删除本条记录？", "alt+y")
        u.answer("该日已结账，是否重新打开？", answer)
        wait_total(u, total)


if __name__ == "__main__":
    run([("query_exports", query_exports), ("close_pdf", close_pdf),
         ("long_report_pdf", long_report_pdf), ("print_to_file", print_to_file),
         ("closed_day", closed_day)])
