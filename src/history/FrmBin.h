#pragma once

#include "ChangeLog.h"
#include "JournalEntry.h"

#include <QDialog>

class DataSession;
class JournalView;
class QLabel;
class QPushButton;
class BinModel;

// The recycle bin: the deleted entries, the newest deletion first. "恢复(&R)" puts the
// selected ones back into the journal with their own numbers and values; "清空(&E)"
// empties the bin after a question.
class FrmBin : public QDialog {
    Q_OBJECT
public:
    FrmBin(DataSession& session, QWidget* parent = nullptr);

    // Reads the bin again; false (and the user told why) when it could not be read.
    bool reload();

signals:
    // Entries now back in the journal, as stored.
    void entriesPutBack(const QList<JournalEntry>& entries);

private:
    // The count, and the buttons that need an entry in the bin.
    void showCount();
    void putBack();
    void empty();

    ChangeLog m_changes;
    BinModel* m_model;
    JournalView* m_lv;
    QLabel* m_count;
    QPushButton* m_cmdRestore;
    QPushButton* m_cmdEmpty;
};
