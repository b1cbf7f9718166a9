#pragma once

#include "JournalEntry.h"

#include <QWidget>

#include <optional>

class JournalModel;
class QKeyEvent;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QTableView;
class Store;

// The main window: the journal, its total and a clock, and the doors to every dialog.
class FrmMain : public QWidget {
    Q_OBJECT
public:
    explicit FrmMain(Store& store, QWidget* parent = nullptr);
    ~FrmMain() override;

    // Refills the list from the data file and shows its total. On failure the user is
    // told why and the list stays as it was.
    bool LoadJournal();
    // Empties the list after the journal was wiped, and shows the total recounted.
    void clearJournal();
    // Recounts the total of all entries from the data file into the status bar.
    bool ShowJournalTotal();

    // Adds an entry just stored at the end of the list and carries the total forward.
    void appendEntry(const JournalEntry& entry);
    // The entry of the selected row, if a row is selected.
    std::optional<JournalEntry> selectedEntry() const;

    JournalModel* model() const { return m_model; }
    QTableView* list() const { return m_lv; }
    qint64 totalCents() const { return m_totalCents; }

    // The commands behind the buttons, the keys and the list's menu.
    void cmdBuy();
    void cmdSell();
    void cmdFind();
    void cmdSet();
    void cmdEdit();
    void cmdDelete();
    void cmdAbout();

signals:
    // A command started (its button's or menu item's name); lets tests follow the keys.
    void commandStarted(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildCommandBar();
    void buildList();
    void buildStatusBar();
    void layoutWindow();
    void showTotal(qint64 cents);
    void tick();
    bool previewKey(QKeyEvent* key);

    Store& m_store;
    qint64 m_totalCents = 0;

    QFrame* m_frame1 = nullptr;
    QFrame* m_shp = nullptr;
    QLabel* m_imgAbout = nullptr;
    QTableView* m_lv = nullptr;
    JournalModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    QStatusBar* m_staBar = nullptr;
    QLabel* m_panel[3] = {};
    QWidget* m_clockPanel = nullptr;
    QTimer* m_tmrSys = nullptr;
};
