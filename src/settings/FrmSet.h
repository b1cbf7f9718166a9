#pragma once

#include "EntryKind.h"

#include <QDialog>

class BackupSchedule;
class DataPage;
class DataSession;
class NamesPage;
class PasswordPage;
class QFrame;
class QShowEvent;
class QTabWidget;

// The settings window: password, item names, and the data file's backup, restore and
// initialisation, on three tab pages, each a class of its own.
class FrmSet : public QDialog {
    Q_OBJECT
public:
    FrmSet(DataSession& session, BackupSchedule& backups, QWidget* parent);

    QWidget* page(int index) const;
    // Shows the item names of `kind`, ready for a new one to be added.
    void showItemNames(EntryKind kind);

signals:
    // The data file was replaced by a restore; the journal is to be read again.
    void journalChanged();
    // All data was wiped; the journal on screen is empty now.
    void journalWiped();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void switchPage(int index);
    // Has a screen reader say which page shows.
    void sayPage();

    QTabWidget* m_tabs;
    PasswordPage* m_password;
    NamesPage* m_names;
    DataPage* m_data;
};
