#pragma once

#include "FileOperations.h"
#include "OptionStore.h"
#include "Panel.h"

class AutoBackupRow;
class BackupSchedule;
class ChangeLogRow;
class DataSession;
class QLineEdit;
class QRadioButton;

// The settings window's third page: backup, restore and initialisation of the data file,
// the change log's size and the program's own copies.
class DataPage : public Panel {
    Q_OBJECT
public:
    DataPage(DataSession& session, BackupSchedule& backups, QWidget* parent);
    // Shows the remembered backup path.
    void load();

signals:
    // The data file was replaced by a restore; the journal is to be read again.
    void journalChanged();
    // All data was wiped; the journal on screen is empty now.
    void journalWiped();
    void closeRequested();

private:
    QString dataFolder() const;
    // Asks before a backup replaces an existing file or follows a link; true to go on.
    bool confirmBackupTarget(const QString& typed);
    void dataMode();
    void chooseBackupFolder();
    void chooseRestoreSource();
    void runDataOperation();
    void initialise();

    DataSession& m_session;
    BackupSchedule& m_backups;
    OptionStore m_options;
    FileOperations m_files;
    ChangeLogRow* m_logRow = nullptr;
    AutoBackupRow* m_autoRow = nullptr;
    QRadioButton* m_optBak;
    QRadioButton* m_optRef;
    QFrame* m_frame1;
    QFrame* m_frame2;
    QLineEdit* m_txtBak;
    QLineEdit* m_txtRef;
};
