/*
 * Shows how much the change log holds and clears the part of it older than a picked day. The
 * figures come from m_changes and are read again whenever the row is shown and after a successful
 * clearing, so refresh() is the one place that fills the label and decides whether the clear
 * button can be used. A declined question or a failed clearing leaves the label as it was.
 */
#include "ChangeLogRow.h"

#include "Clock.h"
#include "Controls.h"
#include "DatePicker.h"
#include "Msg.h"
#include "Twips.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>

ChangeLogRow::ChangeLogRow(DataSession& session, QWidget* parent, QRect at)
    : QWidget(parent), m_changes(session) {
    setObjectName(QStringLiteral("LogRow"));
    setGeometry(at);
    m_size = makeLabel(this, QStringLiteral("LblLog"), QString(), QRect(0, 0, at.width(), tw(480)));
    m_size->setWordWrap(true);
    auto* caption =
        makeLabel(this, QStringLiteral("LblLogDay"), QStringLiteral("清除此日以前的记录(&L)："),
                  twRect(0, 660, 2160, 255));
    m_day = new DatePicker(this, QStringLiteral("DtLog"), twRect(2160, 600, 1680, 375));
    const QDate today = Clock::now().date();
    // Proposes the first day of the same month one year back: on 2024-02-29 that is 2023-02-01.
    // Day 1 exists in every month, so the date is valid even when today is a leap day.
    m_day->setDate(QDate(today.year() - 1, today.month(), 1));
    caption->setBuddy(m_day);
    m_clear = makeButton(this, QStringLiteral("CmdClearLog"), QStringLiteral("清除(&R)"),
                         twRect(3960, 600, 975, 375));
    connect(m_clear, &QPushButton::clicked, this, &ChangeLogRow::clearOld);
}

QList<QWidget*> ChangeLogRow::tabOrder() const {
    return {m_day, m_clear};
}

void ChangeLogRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void ChangeLogRow::refresh() {
    const Result<ChangeLog::Size> size = m_changes.size();
    // When the size cannot be read, the error takes the label's place and the button keeps the
    // state it had.
    if (!size) {
        m_size->setText(size.error());
        return;
    }
    QString text =
        QStringLiteral("修改记录 %1 条，%2")
            .arg(size->changes)
            .arg(QLocale(QLocale::Chinese, QLocale::China).formattedDataSize(size->bytes));
    if (!size->oldest.isEmpty())
        text += QStringLiteral("，最早 %1").arg(size->oldest.left(10));
    text += QStringLiteral("；\n回收站中 %1 条").arg(size->binEntries);
    m_size->setText(text);
    m_size->setToolTip(text);
    m_clear->setEnabled(size->changes > 0);
}

void ChangeLogRow::clearOld() {
    const QString day = m_day->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (!Msg::ask(this,
                  QStringLiteral("是否清除 %1 以前的修改记录？清除后，这些修改不能再撤销，"
                                 "也不再出现在记录的修改记录中。")
                      .arg(day),
                  Msg::kTitleInfo, Msg::Default::No))
        return;
    const Result<qint64> cleared = m_changes.clearBefore(m_day->date());
    if (!cleared) {
        Msg::warn(this, cleared.error());
        return;
    }
    refresh();
    Msg::show(this, QStringLiteral("已清除 %1 条修改记录。").arg(*cleared), Msg::kTitleInfo,
              Msg::Icon::Information);
}
