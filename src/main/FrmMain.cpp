/*
 * Runs the main window: it lays out the command bar, the list and the status bar, and turns
 * buttons, keys and menu items into commands. Most commands first check that no dialog is open,
 * then announce themselves by commandStarted and open one dialog, whose signals bring stored
 * entries back here. Those changes go to the JournalKeeper, which owns the list's model, and
 * showOutcome() then brings the total, the selection and the messages into line. The journal may
 * still be loading while the window is in use, so commands that need all of it park themselves in
 * m_waiting, and journalRead() starts them again.
 */
#include "FrmMain.h"

#include "Announce.h"
#include "AppIcon.h"
#include "BackupSchedule.h"
#include "Clock.h"
#include "ClosedDays.h"
#include "CommandBar.h"
#include "Controls.h"
#include "DataSession.h"
#include "FrmBin.h"
#include "FrmClose.h"
#include "FrmEdit.h"
#include "FrmFind.h"
#include "FrmGuide.h"
#include "FrmHistory.h"
#include "FrmImport.h"
#include "FrmInOut.h"
#include "FrmOwed.h"
#include "FrmSet.h"
#include "JournalKeeper.h"
#include "JournalMenu.h"
#include "JournalModel.h"
#include "JournalView.h"
#include "KeyPreview.h"
#include "MainStatusBar.h"
#include "Msg.h"
#include "OptionStore.h"
#include "Twips.h"
#include "frmAbout.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <utility>

// The keeper has to exist before buildList(), which takes its model, and the three parts have to
// exist before layoutWindow(), which moves them all.
FrmMain::FrmMain(DataSession& session, QWidget* parent)
    : TopWindow(parent), m_session(session), m_keeper(new JournalKeeper(session, this)),
      m_backups(new BackupSchedule(session, this)) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Quillory"));
    setWindowIcon(appIcon());
    resize(tw(13800), tw(9600));
    // The window may shrink below the room its fixed parts need, which is why layoutWindow()
    // checks the sizes it works out.
    setMinimumSize(1, 1);

    buildCommandBar();
    buildList();
    buildStatusBar();

    m_tmrSys = new QTimer(this);
    m_tmrSys->setObjectName(QStringLiteral("TmrSys"));
    m_tmrSys->setInterval(1000);
    connect(m_tmrSys, &QTimer::timeout, this, &FrmMain::tick);
    m_tmrSys->start();

    // Key preview: the window sees every key before the focused control does.
    new KeyPreview(this, [this](QKeyEvent* key) { return previewKey(key); });

    centreOnScreen(this);

    // Connected before the load starts, so that the end of the reading cannot be missed.
    connect(m_keeper, &JournalKeeper::loaded, this, &FrmMain::journalRead);
    LoadJournal();
    layoutWindow();
}

FrmMain::~FrmMain() = default;

void FrmMain::buildCommandBar() {
    m_frame1 = new CommandBar(this);
    connect(m_frame1->buy(), &QPushButton::clicked, this, &FrmMain::cmdBuy);
    connect(m_frame1->sell(), &QPushButton::clicked, this, &FrmMain::cmdSell);
    connect(m_frame1->find(), &QPushButton::clicked, this, &FrmMain::cmdFind);
    connect(m_frame1->set(), &QPushButton::clicked, this, &FrmMain::cmdSet);
    connect(m_frame1, &CommandBar::aboutClicked, this, &FrmMain::cmdAbout);
}

void FrmMain::buildList() {
    const int widths[] = {1000, 2600, 1000, 2000, 1440, 5000};
    m_lv = makeJournalView(this, m_keeper->model(), widths);
    m_lv->setAccessibleName(QStringLiteral("账目列表"));
    m_lv->setGeometry(twRect(240, 1140, 13155, 5955));

    m_menu = new JournalMenu(this);
    m_menu->attach(m_lv);
    // Needs both the list and the menu, since it shows or hides columns of the one and items of
    // the other.
    showMeasureColumnsAsSet();
    connect(m_menu->edit(), &QAction::triggered, this, &FrmMain::cmdEdit);
    connect(m_menu->remove(), &QAction::triggered, this, &FrmMain::cmdDelete);
    connect(m_menu->undo(), &QAction::triggered, this, &FrmMain::cmdUndo);
    connect(m_menu->redo(), &QAction::triggered, this, &FrmMain::cmdRedo);
    connect(m_menu->history(), &QAction::triggered, this, &FrmMain::cmdHistory);
    connect(m_menu->bin(), &QAction::triggered, this, &FrmMain::cmdBin);
    connect(m_menu->owed(), &QAction::triggered, this, &FrmMain::cmdOwed);
    connect(m_menu->dayClose(), &QAction::triggered, this, &FrmMain::cmdDayClose);
    connect(m_menu->importBill(), &QAction::triggered, this, &FrmMain::cmdImport);
    connect(m_menu->guide(), &QAction::triggered, this, &FrmMain::cmdGuide);
    // The texts of undo and redo are fetched each time the menu opens, because any change in
    // between can alter them. A failed lookup gives an empty text instead of a message box in
    // front of the menu.
    connect(m_menu, &JournalMenu::opening, this, [this] {
        const Result<QString> undo = m_keeper->changes().pending(ChangeLog::Direction::Undo);
        const Result<QString> redo = m_keeper->changes().pending(ChangeLog::Direction::Redo);
        m_menu->setPending(undo ? *undo : QString(), redo ? *redo : QString());
    });
}

void FrmMain::buildStatusBar() {
    m_staBar = new MainStatusBar(this);
    // A copy made on its own is shown where the last outcome is; a failed one is also
    // said, since the user has to do something about it.
    connect(m_backups, &BackupSchedule::finished, this, [this](bool ok, const QString& message) {
        m_staBar->say(message);
        if (!ok)
            announce(message);
    });
}

void FrmMain::showEvent(QShowEvent* event) {
    TopWindow::showEvent(event);
    layoutWindow();
}

void FrmMain::resizeEvent(QResizeEvent* event) {
    TopWindow::resizeEvent(event);
    layoutWindow();
}

// The layout rule: the command bar and the list follow the window's width, the list
// takes the height that is left. A size that would come out negative is not applied;
// the other steps still are.
void FrmMain::layoutWindow() {
    // A minimized window has no useful size to lay out by; the parts keep their geometry until it
    // is shown or resized again.
    if (isMinimized())
        return;
    const int W = width();
    const int H = height();
    const int margin = tw(40);

    const int staH = tw(375);
    m_staBar->setGeometry(0, H - staH, W, staH);

    const int frameW = W - 2 * margin;
    if (frameW > 0)
        m_frame1->setGeometry(margin, tw(20), frameW, m_frame1->height());

    // Comes after the bar has its new width, because the icon is placed from the bar's right end.
    m_frame1->placeAboutIcon();

    // The list gets what is left between the two bars. In twips, 20 above the command bar, 80
    // below it, 40 under the list and 375 for the status bar come to 515, so the list's height is
    // the window's less the command bar's less 515.
    const int lvTop = m_frame1->y() + m_frame1->height() + tw(80);
    const int lvH = H - lvTop - staH - tw(40);
    m_lv->move(margin, lvTop);
    if (frameW > 0)
        m_lv->resize(frameW, m_lv->height());
    if (lvH > 0)
        m_lv->resize(m_lv->width(), lvH);

    m_staBar->fitTo(W);
    update();
}

bool FrmMain::LoadJournal() {
    // The id is taken before the load replaces the rows. A row number could mean another entry
    // afterwards; the id cannot.
    const std::optional<qint64> selected = selectedId();
    return showOutcome(m_keeper->load(), selected);
}

// The common end of every step that changes or reloads the list. The total is set before the
// outcome is checked, so it matches what the keeper holds after a failure too. Callers that have a
// message of their own must say it after this call, which empties the status bar's text.
bool FrmMain::showOutcome(const Status& outcome, std::optional<qint64> selectedId) {
    m_staBar->setTotal(m_keeper->totalText());
    // What the status bar said of an earlier step ("已重做：…") is old news after this one.
    m_staBar->say(QString());
    if (!outcome) {
        Msg::warn(this, outcome.error());
        return false;
    }
    // The entry just edited stays selected, so the keyboard can go on from it.
    if (selectedId && selectedRow() < 0) {
        if (const qsizetype row = m_keeper->model()->journal().rowOf(*selectedId); row >= 0)
            m_lv->selectRow(int(row));
    }
    // Reached only on success, so after a failure the error is the one message shown.
    if (m_keeper->takeOverflowWarning())
        Msg::warn(this, JournalKeeper::overflowWarning());
    if (const QString notNumbers = m_keeper->takeNotNumbersWarning(); !notNumbers.isEmpty())
        Msg::warn(this, notNumbers);
    return true;
}

void FrmMain::journalRead(const QString& error) {
    // Not a step of the user's: what the status bar says of the last one stays.
    m_staBar->setTotal(m_keeper->totalText());
    // The command is taken out before any message box can open and before it runs, so a command
    // parked later is not overwritten here. If the reading failed it is dropped, since it needs
    // the whole journal.
    void (FrmMain::*waiting)() = std::exchange(m_waiting, nullptr);
    if (!error.isEmpty()) {
        Msg::warn(this, error);
        return;
    }
    if (m_keeper->takeOverflowWarning())
        Msg::warn(this, JournalKeeper::overflowWarning());
    if (const QString notNumbers = m_keeper->takeNotNumbersWarning(); !notNumbers.isEmpty())
        Msg::warn(this, notNumbers);
    if (waiting) {
        // Removes the waiting text. The command then runs from its beginning: it checks for an
        // open dialog again, and one such as cmdFind() emits commandStarted a second time.
        m_staBar->say(QString());
        (this->*waiting)();
    }
}

// False means the journal is complete and the caller goes on at once; true means the caller must
// return. There is one place to wait, so a later command replaces an earlier one. With 40 percent
// read, cmdFind() shows "正在读取账目（已读 40%），读完后打开查询窗口。"
bool FrmMain::waitForJournal(void (FrmMain::*command)(), const QString& what) {
    if (!m_keeper->loading())
        return false;
    m_waiting = command;
    const QString word = QStringLiteral("正在读取账目（已读 %1%），读完后%2。")
                             .arg(m_keeper->loadedPercent())
                             .arg(what);
    m_staBar->say(word);
    announce(word);
    return true;
}

void FrmMain::clearJournal() {
    showOutcome(m_keeper->clearAfterWipe());
}

bool FrmMain::ShowJournalTotal() {
    return showOutcome(m_keeper->recountTotal());
}

void FrmMain::tick() {
    m_staBar->setTime(Clock::format(Clock::now()));
}

void FrmMain::appendEntry(const JournalEntry& entry) {
    // Remembered by id, so that adding an entry does not lose the user's place.
    const std::optional<qint64> selected = selectedId();
    showOutcome(m_keeper->appendEntry(entry), selected);
}

// Serves both FrmEdit and FrmOwed, so the changed entry need not be the one on the selected row.
// Its id is what showOutcome() selects if no row is selected afterwards.
void FrmMain::changeEntry(const JournalEntry& entry) {
    showOutcome(m_keeper->changeEntry(entry, selectedRow()), entry.id);
}

// -1 when nothing is selected. The view's row is used unchanged as the index into the model and
// its journal, so the two must stay in the same order.
int FrmMain::selectedRow() const {
    const QModelIndexList rows = m_lv->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::optional<qint64> FrmMain::selectedId() const {
    const int row = selectedRow();
    if (row < 0)
        return std::nullopt;
    return m_keeper->model()->journal().id(row);
}

std::optional<JournalEntry> FrmMain::selectedEntry() const {
    const int row = selectedRow();
    if (row < 0)
        return std::nullopt;
    return m_keeper->model()->entry(row);
}

void FrmMain::cmdBuy() {
    // Checked before the signal, so a key pressed while a dialog is open leaves no trace of a
    // started command.
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("CmdBuy"));
    openEntryDialog(EntryKind::Buy);
}

void FrmMain::cmdSell() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("CmdSell"));
    openEntryDialog(EntryKind::Sell);
}

// open() returns at once with the dialog modal to this window, so callers go on running while it
// shows. m_dialog is a guarded pointer and turns null when the dialog is deleted.
void FrmMain::openDialog(QDialog* dialog) {
    m_dialog = dialog;
    dialog->open();
}

void FrmMain::openEntryDialog(EntryKind kind) {
    auto* dialog = new FrmInOut(m_session, kind, this);
    connect(dialog, &FrmInOut::entryAdded, this, &FrmMain::appendEntry);
    openDialog(dialog);
    // A first start has no item names: the names come first, in the settings.
    if (dialog->offerItemNames()) {
        // Rejecting closes this dialog first; while it was visible, cmdSet() would return without
        // doing anything.
        dialog->reject();
        cmdSet();
        // openDialog() has by now put the settings window into m_dialog. The cast covers the case
        // that it did not open.
        if (auto* set = qobject_cast<FrmSet*>(m_dialog.data()))
            set->showItemNames(kind);
    }
}

void FrmMain::cmdFind() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("CmdFind"));
    // Comes before the snapshot is taken, which would otherwise hold only the part read so far.
    if (waitForJournal(&FrmMain::cmdFind, QStringLiteral("打开查询窗口")))
        return;
    // The query picks from the list in memory while that is the file's journal.
    auto* find = new FrmFind(m_session, m_keeper->snapshot(), this);
    connect(find, &FrmFind::entriesImported, this, &FrmMain::entriesImported);
    openDialog(find);
}

// Waits under its own name. Were the waiting left to cmdFind(), that would be the command resumed,
// and the search box would not get the focus. With a dialog already open, cmdFind() does nothing,
// and the focus moves only if that dialog is the query window.
void FrmMain::cmdSearch() {
    if (!dialogOpen() && waitForJournal(&FrmMain::cmdSearch, QStringLiteral("打开查询窗口")))
        return;
    cmdFind();
    if (auto* find = qobject_cast<FrmFind*>(m_dialog.data()))
        find->focusSearch();
}

void FrmMain::cmdSet() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("CmdSet"));
    auto* set = new FrmSet(m_session, *m_backups, this);
    connect(set, &FrmSet::journalChanged, this, &FrmMain::LoadJournal);
    connect(set, &FrmSet::journalWiped, this, &FrmMain::clearJournal);
    // finished comes however the window is closed, so options stored before a cancel take effect
    // as well.
    connect(set, &QDialog::finished, this, &FrmMain::showMeasureColumnsAsSet);
    openDialog(set);
}

// Reads each option from the store again instead of keeping a copy, which is why it can serve both
// the start and the return from the settings.
void FrmMain::showMeasureColumnsAsSet() {
    const bool on = Msg::isOn(this, OptionStore(m_session).recordsQuantities());
    showMeasureColumns(m_lv, m_keeper->model(), on);
    const bool credit = Msg::isOn(this, OptionStore(m_session).recordsCredit());
    m_menu->owed()->setVisible(credit);
    const bool closes = Msg::isOn(this, OptionStore(m_session).closesDays());
    m_menu->dayClose()->setVisible(closes);
    const bool imports = Msg::isOn(this, OptionStore(m_session).importsBills());
    m_menu->importBill()->setVisible(imports);
    // The remark gives up the room they take, so that they are in sight.
    if (on)
        m_lv->fillWidthWith(JournalModel::ColRemark, tw(1500));
    else
        m_lv->setColumnWidth(JournalModel::ColRemark, tw(5000));
}

void FrmMain::cmdDayClose() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuClose"));
    if (waitForJournal(&FrmMain::cmdDayClose, QStringLiteral("打开日结")))
        return;
    openDialog(new FrmClose(m_session, m_keeper->model()->journal(), Clock::now().date(), this));
}

void FrmMain::cmdImport() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuImport"));
    if (waitForJournal(&FrmMain::cmdImport, QStringLiteral("导入账单")))
        return;
    // May give no dialog, in which case there is nothing to open and the command ends quietly.
    FrmImport* import = FrmImport::askForBill(m_session, m_keeper->model()->journal(), this);
    if (!import)
        return;
    connect(import, &FrmImport::imported, this, &FrmMain::entriesImported);
    openDialog(import);
}

void FrmMain::entriesImported(const QList<JournalEntry>& entries, const QString& message) {
    // The entries go in first: showOutcome() clears the status bar, and the message would be lost
    // if it were said before.
    putBack(entries);
    m_staBar->say(message);
    announce(message);
}

void FrmMain::cmdEdit() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuXg"));
    // An empty list ends the command without a word; the message below is for a list with rows of
    // which none is selected.
    if (m_keeper->model()->rowCount() == 0)
        return;
    const std::optional<JournalEntry> entry = selectedEntry();
    if (!entry) {
        Msg::show(this, QStringLiteral("未选中任何数据！"), Msg::kTitleInfo, Msg::Icon::Warning);
        return;
    }
    auto* edit = new FrmEdit(m_session, *entry, this);
    connect(edit, &FrmEdit::entryChanged, this, &FrmMain::changeEntry);
    openDialog(edit);
}

void FrmMain::cmdDelete() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuDel"));
    if (m_keeper->model()->rowCount() == 0)
        return;
    const std::optional<JournalEntry> entry = selectedEntry();
    if (!entry) {
        Msg::show(this, QStringLiteral("请选择要删除的记录！"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        return;
    }
    if (!Msg::ask(this, QStringLiteral("是否删除本条记录？"), Msg::kTitleInfo))
        return;
    // The day that counts is the one in the entry's own time, not today. A refusal here, like a no
    // to the question above, leaves the entry where it is.
    if (!openClosedDays(this, m_session, {Clock::parse(entry->time).date()}))
        return;
    // The id is that of the entry the user was asked about; the row is read again now, after the
    // questions.
    showOutcome(m_keeper->deleteEntry(entry->id, selectedRow()));
}

void FrmMain::cmdUndo() {
    stepChange(ChangeLog::Direction::Undo);
}

void FrmMain::cmdRedo() {
    stepChange(ChangeLog::Direction::Redo);
}

// A step can fail, in which case only the error is shown. It can be done, and then the list and
// the selection follow. Or it can end otherwise, with the list left alone and just its message
// given.
void FrmMain::stepChange(ChangeLog::Direction direction) {
    if (dialogOpen())
        return;
    emit commandStarted(direction == ChangeLog::Direction::Undo ? QStringLiteral("MnuUndo")
                                                                : QStringLiteral("MnuRedo"));
    const Result<JournalKeeper::Stepped> r = m_keeper->step(direction);
    if (!r)
        return Msg::warn(this, r.error());
    const ChangeLog::Step& s = r->step;
    if (s.outcome == ChangeLog::Step::Done) {
        // The list may fail to follow a step that was stored. That error is shown here, and the
        // step's own message still comes after it.
        showOutcome(r->list);
        if (!s.entries.empty())
            selectEntry(s.entries.front().id);
    }
    m_staBar->say(s.message);
    // Heard as it is seen; a stop is said by its message box.
    if (s.outcome != ChangeLog::Step::Stopped)
        announce(s.message);
    if (s.outcome == ChangeLog::Step::Stopped)
        Msg::show(this, s.message, Msg::kTitleInfo, Msg::Icon::Warning);
}

void FrmMain::selectEntry(qint64 id) {
    // The entry, or where it was: the row that took its place. The list is in the order of
    // ids, so an entry it does not hold (one just deleted) is not looked for row by row.
    const Journal& j = m_keeper->model()->journal();
    const qsizetype row = j.listsInOrder(id) ? j.rowOf(id) : -1;
    // With ids 3, 5 and 8, deleting 5 leaves its insert position at row 1, where 8 now stands.
    // Deleting 8 instead gives position 2, held down to row 1, the last. In an empty list the
    // result is -1 and nothing is selected.
    const qsizetype at = row >= 0 ? row : std::min(j.insertRow(id), j.size() - 1);
    if (at >= 0)
        m_lv->selectRow(int(at));
}

// Takes entries from the bin and, through entriesImported(), from bills. The last of them is
// selected; an empty list of entries leaves the selection as it is.
void FrmMain::putBack(const QList<JournalEntry>& entries) {
    showOutcome(m_keeper->insertEntries(entries));
    if (!entries.isEmpty())
        selectEntry(entries.last().id);
}

void FrmMain::cmdBin() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuBin"));
    auto* bin = new FrmBin(m_session, this);
    connect(bin, &FrmBin::entriesPutBack, this, &FrmMain::putBack);
    // Read before it is opened, so a bin that cannot be read never appears. reload() has told the
    // user, and the dialog is deleted here because it was never shown.
    if (!bin->reload())
        return bin->deleteLater();
    openDialog(bin);
}

void FrmMain::cmdOwed() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuOwed"));
    // What is owed is worked out from the journal handed over below, so all of it must have been
    // read.
    if (waitForJournal(&FrmMain::cmdOwed, QStringLiteral("打开应收应付")))
        return;
    auto* owed = new FrmOwed(m_session, m_keeper->model()->journal(), this);
    connect(owed, &FrmOwed::entryChanged, this, &FrmMain::changeEntry);
    openDialog(owed);
}

void FrmMain::cmdHistory() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuHistory"));
    const std::optional<JournalEntry> entry = selectedEntry();
    if (!entry) {
        Msg::show(this, QStringLiteral("请选择一条记录！"), Msg::kTitleInfo, Msg::Icon::Warning);
        return;
    }
    auto* history = new FrmHistory(m_session, *entry, this);
    // As with the bin, the reading comes first, and a failure ends in the message reload() gave.
    if (!history->reload())
        return history->deleteLater();
    openDialog(history);
}

void FrmMain::cmdGuide() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuGuide"));
    openDialog(new FrmGuide(this));
}

void FrmMain::cmdAbout() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("ImgAbout"));
    openDialog(new frmAbout(this));
}

// Returns false for every key, so the focused control still gets it. Modifiers are looked at for F
// alone; the other letters start their command with or without them. Several keys in quick
// succession queue several calls, and the check for an open dialog in each command lets the first
// one through.
bool FrmMain::previewKey(QKeyEvent* key) {
    void (FrmMain::*command)() = nullptr;
    switch (key->key()) {
    case Qt::Key_A:
        command = &FrmMain::cmdBuy;
        break;
    case Qt::Key_E:
        command = &FrmMain::cmdSell;
        break;
    case Qt::Key_F:
        // Ctrl+F opens the query window at its search box.
        command = key->modifiers() & Qt::ControlModifier ? &FrmMain::cmdSearch : &FrmMain::cmdFind;
        break;
    case Qt::Key_S:
        command = &FrmMain::cmdSet;
        break;
    case Qt::Key_F1: // the About box, which the mouse opens from the picture
        command = &FrmMain::cmdAbout;
        break;
    case Qt::Key_G: // the guide, which the list's menu opens too
        command = &FrmMain::cmdGuide;
        break;
    default:
        return false;
    }
    // The dialog opens once the key has gone on to the focused control, outside the
    // delivery of the key itself.
    QMetaObject::invokeMethod(this, command, Qt::QueuedConnection);
    return false;
}
