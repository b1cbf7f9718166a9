#pragma once

#include <QDialog>

#include "EntryKind.h"
#include "JournalSnapshot.h"
#include "JournalStore.h"
#include "OptionStore.h"
#include "QueryCommands.h"
#include "TextFilter.h"

#include <QDate>

#include <optional>

class JournalModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTimer;
class QDateEdit;
class QLabel;
class QPushButton;
class JournalView;
class DataSession;

// Lists the entries of a date range, all or of one kind, with their total; a search box
// narrows them to those whose item name or remark holds a text, as it is typed.
class FrmFind : public QDialog {
    Q_OBJECT
public:
    // `loaded` is the journal the main window shows, when it is the file's: queries pick
    // from it while it is current and the file unchanged. Without it every query reads
    // the file.
    FrmFind(DataSession& session, JournalSnapshot loaded, QWidget* parent);
    // The list lets go of its rows before the journal they lie in goes.
    ~FrmFind() override;

    // Runs the query over the pickers' dates, for one kind or (none) for all; false (after
    // a warning) when the store fails.
    bool query(std::optional<EntryKind> kind);

    JournalModel* model() const { return m_model; }

    // Lists the last query's rows that hold the search box's text, with their totals.
    void search();
    // The focus goes to the search box.
    void focusSearch();

signals:
    // A bill imported these entries; the message says so.
    void entriesImported(const QList<JournalEntry>& entries, const QString& message);

private:
    void openDayClose();
    void importBill();
    // The main window's journal, or the file's when it gave none; null (the user told why)
    // when it cannot be read.
    const Journal* wholeJournal();
    // What is listed now, for the commands that take it away.
    QueryCommands::Listed listed() const;
    // Says what is listed: the query's total and the count, bought, sold and balance.
    void showTotals();
    void setBalanceShown(bool on);

    DataSession& m_session;
    JournalStore m_journal;
    OptionStore m_options;
    bool m_credit = false; // the shop records credit: the sums say what is owed
    JournalSnapshot m_loaded;
    // The file's journal for the day's close and an import, read when the main window gave
    // none.
    std::shared_ptr<const Journal> m_fileJournal;
    QueryCommands m_commands;
    // What the query picks from: the main window's journal, or the range read from the file.
    const Journal* m_source = nullptr;
    std::shared_ptr<const Journal> m_fromFile;
    // The search that listed the rows now shown; a text typed on from it picks from them.
    TextFilter m_shownFilter;
    bool m_refinable = false;
    QDateEdit* m_dtA;
    QDateEdit* m_dtB;
    QComboBox* m_cmbLx;
    QPushButton* m_command2;
    QPushButton* m_cmdExit;
    JournalModel* m_model;
    JournalView* m_lv;
    QLabel* m_lblTj;
    QLabel* m_lblSums;
    QLineEdit* m_txtSearch;
    // How long the keys must pause before what the search found is said.
    static constexpr int kSettleMs = 700;
    QTimer* m_saySums = nullptr;
    QTimer* m_searchSoon; // keys typed faster than answers are searched once
    QCheckBox* m_chkBalance;
    QCheckBox* m_chkByTime;
    QPushButton* m_cmdItems;
    QPushButton* m_cmdExport;
    QPushButton* m_cmdPrint;
    QPushButton* m_cmdChart;
    QPushButton* m_cmdClose;
    QPushButton* m_cmdImport;
    // The range and the kind of the rows listed now.
    QDate m_from, m_to;
    std::optional<EntryKind> m_kind;
};
