#pragma once

#include "ChangeLog.h"

#include <QDialog>

class DataSession;
class QTreeWidget;

// The history of one entry: every value it had, with the time of each change.
class FrmHistory : public QDialog {
    Q_OBJECT
public:
    FrmHistory(DataSession& session, qint64 id, QWidget* parent = nullptr);

    // Reads the entry's history; false (and the user told why) when it could not be read.
    bool reload();

private:
    ChangeLog m_changes;
    qint64 m_id;
    QTreeWidget* m_lv;
};
