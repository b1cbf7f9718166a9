#pragma once

#include <QDialog>

class JournalModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class Store;

// Lists the entries of a date range, all or of one kind, with their total.
class FrmFind : public QDialog {
    Q_OBJECT
public:
    FrmFind(Store& store, QWidget* parent);

    enum Kind { AllKinds, BuyOnly, SellOnly };
    // Runs the query over the pickers' dates; false (after a warning) when the store fails.
    bool query(Kind kind);

    JournalModel* model() const { return m_model; }

private:
    Store& m_store;
    QDateEdit* m_dtA;
    QDateEdit* m_dtB;
    QComboBox* m_cmbLx;
    QPushButton* m_command2;
    QPushButton* m_cmdExit;
    JournalModel* m_model;
    QTableView* m_lv;
    QLabel* m_lblTj;
};
