#pragma once

#include <QDialog>

#include "EntryKind.h"

#include <optional>

class Journal;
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
    // `loaded` is the journal the main window shows, when it is the file's: queries pick
    // from it while the file stays unchanged. Without it every query reads the file.
    FrmFind(Store& store, const Journal* loaded, QWidget* parent);

    // Runs the query over the pickers' dates, for one kind or (none) for all; false (after
    // a warning) when the store fails.
    bool query(std::optional<EntryKind> kind);

    JournalModel* model() const { return m_model; }

private:
    Store& m_store;
    const Journal* m_loaded;
    QDateEdit* m_dtA;
    QDateEdit* m_dtB;
    QComboBox* m_cmbLx;
    QPushButton* m_command2;
    QPushButton* m_cmdExit;
    JournalModel* m_model;
    QTableView* m_lv;
    QLabel* m_lblTj;
};
