#pragma once

#include "FileOperations.h"
#include "ItemNameStore.h"
#include "LogonStore.h"
#include "OptionStore.h"

#include <QDialog>
#include <QFrame>

#include "EntryKind.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class ChangeLogRow;
class ChangeLogRow;
class QTabWidget;
class DataSession;

// The settings window: password, item names, and the data file's backup, restore and
// initialisation, on three tab pages.
class FrmSet : public QDialog {
    Q_OBJECT
public:
    FrmSet(DataSession& session, QWidget* parent);

    QWidget* page(int index) const { return m_pages[index]; }
    // Shows the item names of `kind`, ready for a new one to be added.
    void showItemNames(EntryKind kind);

signals:
    // The data file was replaced by a restore; the journal is to be read again.
    void journalChanged();
    // All data was wiped; the journal on screen is empty now.
    void journalWiped();

private:
    // Asks before a backup replaces an existing file or follows a link; true to go on.
    bool confirmBackupTarget(const QString& typed);
    void buildPasswordPage();
    void buildNamesPage();
    void buildDataPage();
    void load();
    void switchPage(int index);
    EntryKind namesKind() const;
    QString dataFolder() const;

    void changePassword();
    void refillNames();
    void addName();
    void renameName();
    void deleteName();

    void dataMode();
    void chooseBackupFolder();
    void chooseRestoreFolder();
    void runDataOperation();
    void initialise();

    DataSession& m_session;
    ItemNameStore m_names;
    OptionStore m_options;
    LogonStore m_logon;
    FileOperations m_files;
    ChangeLogRow* m_logRow = nullptr;
    QTabWidget* m_tabs;
    QFrame* m_pages[3];

    QLineEdit* m_txtOldPwd;
    QLineEdit* m_txtNewPwd1;
    QLineEdit* m_txtNewPwd2;

    QRadioButton* m_optBuy;
    QRadioButton* m_optSell;
    QListWidget* m_lt;

    QRadioButton* m_optBak;
    QRadioButton* m_optRef;
    QFrame* m_frame1;
    QFrame* m_frame2;
    QLineEdit* m_txtBak;
    QLineEdit* m_txtRef;
};
