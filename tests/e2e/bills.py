"""A bill of WeChat Pay imported as a user does it: the query window's 导入, the file
chooser, the preview with its rows ticked by the space bar, the question about new item
names, every answer by keys; the journal's total then holds the bill's rows.

    tests/e2e/run.sh PROGRAM MKDATA tests/e2e/bills.py [SCENARIO ...]
"""
import os

from exports import setting
from safety_net import books, logon, wait_total
from user import check, run

BILL = ("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2026-06-15 09:30:00,商户消费,米店,大米,支出,¥12.50,零钱,支付成功,4200000001\t,/,/\n"
        "2026-06-15 10:00:00,二维码收款,张三,/,收入,¥7.50,/,已收钱,4200000002\t,/,/\n")


def bill_import(u):
    data = books(u, entries=())
    setting(data, "boolimport", "1")
    bill = os.path.join(u.work, "微信支付账单.csv")
    with open(bill, "w", encoding="utf-8") as f:
        f.write(BILL)
    u.start(data)
    logon(u)
    u.key("f")
    u.wait_active("查询统计")
    u.key("alt+m")
    u.wait_active("请选择微信支付或支付宝导出的账单")
    u.key("ctrl+a")
    u.type(bill)
    u.key("Return")
    u.wait_active("导入账单")
    # Both rows come ticked; the second is unticked by the space bar.
    u.key("Down", "space")
    u.shot("preview")
    u.key("alt+i")
    said = u.answer("以下物品名称不在列表中", "alt+n")  # 否: nothing is imported
    check("大米" in said and "张三" not in said, f"the question said {said!r}")
    u.wait_active("导入账单")
    u.key("alt+i")
    u.answer("以下物品名称不在列表中", "alt+y")
    u.wait_active("查询统计")
    u.key("alt+c")
    u.wait_active("Quillory")
    wait_total(u, "12.5 元")

if __name__ == "__main__":
    run([("bill_import", bill_import)])
