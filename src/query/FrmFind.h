#pragma once

#include <QDialog>

#include "EntryKind.h"

#include <optional>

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

    // Runs the query over the pickers' dates, for one kind or (none) for all; false (after
    // a warning) when the store fails.
    bool query(std::optional<EntryKind> kind);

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
