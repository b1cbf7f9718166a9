#pragma once

#include "CloseStore.h"
#include "Journal.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QTreeWidget;

// 月结: every day of a month with its figures, closed or not (a closed day with what its
// close saved), and the month's totals. Enter on a day shows its close.
class FrmMonth : public QDialog {
    Q_OBJECT
public:
    FrmMonth(DataSession& session, const Journal& journal, const QDate& day, QWidget* parent);

    void showMonth(const QDate& day);

signals:
    void dayChosen(const QDate& day);

private:
    void choose();

    CloseStore m_closes;
    const Journal& m_journal;
    QDate m_first;
    QLabel* m_month;
    QTreeWidget* m_lv;
    QLabel* m_totals;
};
