#pragma once

#include "Bill.h"
#include "BillImport.h"
#include "Journal.h"
#include "JournalEntry.h"
#include "JournalStore.h"
#include "OptionStore.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// 导入账单: a bill of WeChat Pay or Alipay before anything is written. Each row with its
// time, 收/支, counterparty, goods, amount, status and order number, and what it becomes;
// rows that are skipped show why and stay unticked. The sums to be imported stand beside
// the bill's own. 导入 writes the ticked rows as one change.
class FrmImport : public QDialog {
    Q_OBJECT
public:
    FrmImport(DataSession& session, const Journal& journal, const QString& path, Bill::Bill bill,
              QWidget* parent);

    // Asks for a bill and reads it; null (and the user told why) when none is read.
    static FrmImport* askForBill(DataSession& session, const Journal& journal, QWidget* parent);

signals:
    void imported(const QList<JournalEntry>& entries, const QString& message);

private:
    void plan();
    void ticked(QTreeWidgetItem* item);
    void showSums();
    void importRows();

    DataSession& m_session;
    JournalStore m_journal;
    OptionStore m_options;
    QSet<QString> m_importedBefore;
    QString m_fileName;
    bool m_credit = false;
    Bill::Bill m_bill;
    BillImport::Plan m_plan;
    QComboBox* m_itemFrom;
    QTreeWidget* m_lv;
    QLabel* m_sums;
    QLabel* m_comparison;
};
