/*
 * Fills a dialog with one row for each version of a single journal entry, read from the change
 * log. The constructor only lays out the window and keeps the entry's id; the rows and the
 * optional columns come from reload(). The caller therefore runs reload() before it opens the
 * dialog, and drops the dialog when that returns false. Column positions are worked out afresh on
 * each reload from what the versions hold, and the cells of a row are built in that same order.
 */
#include "FrmHistory.h"

#include "Controls.h"
#include "Credit.h"
#include "DialogSetup.h"
#include "Money.h"
#include "Msg.h"
#include "Report.h"
#include "Twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

// The caption is made from the entry as it is handed in and does not follow later changes. Of the
// entry itself only the id is kept, and reload() looks the versions up by it.
FrmHistory::FrmHistory(DataSession& session, const JournalEntry& entry, QWidget* parent)
    : QDialog(parent), m_changes(session), m_id(entry.id) {
    setUpDialog(this, "FrmHistory", QStringLiteral("修改记录"), 10800, 5400, EscapeCloses::Yes);
    const QString named = ChangeLog::named(entry);
    auto* caption = makeLabel(
        this, QStringLiteral("Label1"),
        QStringLiteral("%1 的修改历史(&L)（这条记录自己的编号：%2）：").arg(named).arg(entry.id),
        twRect(240, 120, 10320, 255));
    m_lv = new QTreeWidget(this);
    m_lv->setObjectName(QStringLiteral("LvHistory"));
    m_lv->setAccessibleName(QStringLiteral("%1 的修改历史").arg(named));
    m_lv->setGeometry(twRect(240, 420, 10320, 4080));
    m_lv->setRootIsDecorated(false);
    m_lv->setUniformRowHeights(true);
    m_lv->setHeaderLabels({QStringLiteral("修改时间"), QStringLiteral("操作"),
                           QStringLiteral("买卖时间"), QStringLiteral("类别"),
                           QStringLiteral("物品名称"), QStringLiteral("金额"),
                           QStringLiteral("备注")});
    const int stamp =
        m_lv->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16;
    // A width of 0 marks a column of times: it takes the larger of 2300 twips and a full time
    // stamp in the list's own font plus 16 pixels, so a large font does not cut the seconds. The
    // other widths are fixed, in twips.
    const int widths[] = {0, 1100, 0, 700, 1500, 1100, 1500};
    for (int c = 0; c < 7; ++c)
        m_lv->setColumnWidth(c, widths[c] ? tw(widths[c]) : std::max(tw(2300), stamp));
    // The buddy makes the caption's Alt+L move the focus to the list.
    caption->setBuddy(m_lv);
    auto* close = makeButton(this, QStringLiteral("CmdClose"), QStringLiteral("关闭(&C)"),
                             twRect(9060, 4680, 1500, 450));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    selectOnKeyboardFocus(m_lv);
    m_lv->setFocus();
}

bool FrmHistory::reload() {
    // The read comes before the clear, so a failed read leaves the rows that were there.
    const Result<QList<ChangeLog::Version>> versions = m_changes.history(m_id);
    if (!versions) {
        Msg::warn(this, versions.error());
        return false;
    }
    m_lv->clear();
    // An entry that had a quantity at any time shows the columns of quantities, whatever
    // the option says now: a change of them is a change to see.
    const bool measured = std::any_of(versions->begin(), versions->end(), [](const auto& v) {
        return !v.entry.quantity.isEmpty() || !v.entry.unit.isEmpty() || !v.entry.price.isEmpty();
    });
    // And the counterparty, the credit and what was paid, of one that ever had them.
    const bool credited = std::any_of(versions->begin(), versions->end(), [](const auto& v) {
        return !v.entry.party.isEmpty() || !v.entry.credit.isEmpty() || !v.entry.paid.isEmpty();
    });
    // The optional columns follow the seven fixed ones. With both groups the quantities start at 7
    // and the credit at 10, which makes 13 columns; with credit alone it moves up to 7 and there
    // are 10.
    const int measureAt = 7, creditAt = measured ? 10 : 7;
    m_lv->setColumnCount(creditAt + (credited ? 3 : 0));
    const auto column = [&](int c, const QString& caption, int widthTw) {
        m_lv->headerItem()->setText(c, caption);
        m_lv->setColumnWidth(c, tw(widthTw));
    };
    if (measured) {
        const int widths[] = {700, 500, 800};
        for (int c = 0; c < 3; ++c)
            column(measureAt + c, Report::measureHeaders()[c], widths[c]);
    }
    if (credited) {
        column(creditAt, QStringLiteral("往来单位"), 1200);
        column(creditAt + 1, QStringLiteral("赊账"), 600);
        column(creditAt + 2, QStringLiteral("已付"), 900);
    }
    for (const ChangeLog::Version& v : *versions) {
        const JournalEntry& e = v.entry;
        // A version in which the entry was deleted gets three cells, with the note in the column
        // of the trade time; its other columns stay blank.
        QStringList cells =
            v.there ? QStringList{v.at, v.action, e.time, e.kind, e.item, e.amount, e.remark}
                    : QStringList{v.at, v.action, QStringLiteral("（已删除）")};
        if (measured && v.there)
            cells << e.quantity << e.unit << e.price;
        // These cells must come after the quantities, or they would not stand under the captions
        // set at creditAt. A credit other than "1" shows blank, and so does an empty paid, which
        // is not formatted as an amount.
        if (credited && v.there)
            cells << e.party << (e.credit == QLatin1String("1") ? QStringLiteral("是") : QString())
                  << (e.paid.isEmpty() ? QString()
                                       : Money::formatAmount(Credit::paidCents(e.paid.toUtf8())));
        auto* row = new QTreeWidgetItem(cells);
        // A cut text is read whole where the pointer rests on it.
        for (int c = 0; c < cells.size(); ++c)
            row->setToolTip(c, cells[c]);
        m_lv->addTopLevelItem(row);
    }
    // The placeholder also guarantees a row, so the index of the last one, used below, is never
    // -1.
    if (versions->isEmpty()) {
        // Across the row: in one column it was cut to "没有修改…".
        auto* none = new QTreeWidgetItem({QStringLiteral("没有修改记录")});
        m_lv->addTopLevelItem(none);
        none->setFirstColumnSpanned(true);
    }
    // The newest change is current, the one the question is usually about.
    m_lv->setCurrentItem(m_lv->topLevelItem(m_lv->topLevelItemCount() - 1));
    return true;
}
