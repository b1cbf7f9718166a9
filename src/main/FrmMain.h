#pragma once

#include "ChangeLog.h"
#include "JournalEntry.h"
#include "Result.h"

#include "Panel.h"
#include <QDialog>
#include <QPointer>

#include <optional>

class JournalKeeper;

class QKeyEvent;
class CommandBar;
class QLabel;
class JournalMenu;
class QPushButton;
class MainStatusBar;
class QTimer;
class JournalView;
class DataSession;
class BackupSchedule;

// The main window: the journal, its total and a clock, and the doors to every dialog.
class FrmMain : public TopWindow {
    Q_OBJECT
public:
    explicit FrmMain(DataSession& session, QWidget* parent = nullptr);
    ~FrmMain() override;

    // What the user can do here: the commands behind the buttons, the keys, the list's
    // menu and the About icon.
    void cmdBuy();
    void cmdSell();
    void cmdFind();
    // The query window, at its search box.
    void cmdSearch();
    void cmdSet();
    void cmdEdit();
    void cmdDelete();
    void cmdAbout();
    // The guide (G, or the list's menu).
    void cmdGuide();
    // Undo and redo the last change (Ctrl+Z, Ctrl+Y), the selected entry's history
    // (Ctrl+H), the recycle bin (Ctrl+B).
    void cmdUndo();
    void cmdRedo();
    void cmdHistory();
    void cmdBin();

    // The program's own copies of the data file, which the settings window shows.
    BackupSchedule& backups() { return *m_backups; }

signals:
    // A command started (its button's or menu item's name); lets tests follow the keys.
    void commandStarted(const QString& name);

private slots:
    // Refills the list from the data file and shows its total. On failure the user is
    // told why and the list is emptied.
    bool LoadJournal();
    // Recounts the total of all entries from the data file into the status bar.
    bool ShowJournalTotal();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // An entry just stored or changed: the list and its total follow (JournalKeeper).
    void appendEntry(const JournalEntry& entry);
    void changeEntry(const JournalEntry& entry);
    // Entries a bill brought: listed, and said.
    void entriesImported(const QList<JournalEntry>& entries, const QString& message);
    // Shows what the keeper did: its total, or its error; keeps the selected entry
    // selected across a reload.
    bool showOutcome(const Status& outcome, std::optional<qint64> selectedId = std::nullopt);
    void openEntryDialog(EntryKind kind);
    void stepChange(ChangeLog::Direction direction);
    // Selects the entry's row, or the row where it was.
    void selectEntry(qint64 id);
    void putBack(const QList<JournalEntry>& entries);
    // Empties the list after the journal was wiped, and shows the total recounted.
    void clearJournal();
    // The selected row and its entry, if a row is selected.
    int selectedRow() const;
    std::optional<qint64> selectedId() const;
    std::optional<JournalEntry> selectedEntry() const;

    // The rest of the journal was read (or its reading failed): the total follows, and a
    // command that waited for it goes on.
    void journalRead(const QString& error);
    // A command that needs the whole journal while it is still being read: it waits, with
    // a word, and runs once the journal is read; true then.
    bool waitForJournal(void (FrmMain::*command)(), const QString& what);

    void buildCommandBar();
    void buildList();
    // Shows the list's columns of quantities when the shop records them, hides them when
    // not, and the command of what is owed when it records credit: at the start and after
    // the settings.
    void showMeasureColumnsAsSet();
    void cmdOwed();
    void cmdDayClose();
    void cmdImport();
    void buildStatusBar();
    void layoutWindow();
    void tick();
    bool previewKey(QKeyEvent* key);
    // Opens one of the window's dialogs, unless one is open already (a burst of shortcut
    // keys opens one window, not one per key).
    bool dialogOpen() const { return m_dialog && m_dialog->isVisible(); }
    void openDialog(QDialog* dialog);

    DataSession& m_session;
    JournalKeeper* m_keeper = nullptr;
    BackupSchedule* m_backups = nullptr;

    CommandBar* m_frame1 = nullptr;
    JournalView* m_lv = nullptr;
    JournalMenu* m_menu = nullptr;
    MainStatusBar* m_staBar = nullptr;
    QTimer* m_tmrSys = nullptr;
    QPointer<QDialog> m_dialog;
    // The command waiting for the journal to be read, if any.
    void (FrmMain::*m_waiting)() = nullptr;
};
