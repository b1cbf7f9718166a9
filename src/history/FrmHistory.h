#pragma once

#include "ChangeLog.h"

#include <QDialog>

class DataSession;
class QTreeWidget;
struct JournalEntry;

// The history of one entry: every value it had, with the time of each change. The entry
// is named by what the list shows of it; its own number, which never changes, is said as
// such (the list's first column counts rows).
class FrmHistory : public QDialog {
    Q_OBJECT
public:
    FrmHistory(DataSession& session, const JournalEntry& entry, QWidget* parent = nullptr);

    // Reads the entry's history; false (and the user told why) when it could not be read.
    bool reload();

private:
    ChangeLog m_changes;
    qint64 m_id;
    QTreeWidget* m_lv;
};
