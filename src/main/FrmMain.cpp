#include "FrmMain.h"

#include "AppIcon.h"
#include "Clock.h"
#include "CommandBar.h"
#include "Controls.h"
#include "DataSession.h"
#include "FrmEdit.h"
#include "FrmFind.h"
#include "FrmInOut.h"
#include "FrmSet.h"
#include "JournalKeeper.h"
#include "JournalModel.h"
#include "JournalView.h"
#include "KeyPreview.h"
#include "Msg.h"
#include "Twips.h"
#include "frmAbout.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

FrmMain::FrmMain(DataSession& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_keeper(new JournalKeeper(session, this)) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Quillory"));
    setWindowIcon(appIcon());
    resize(tw(13800), tw(9600));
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
    // Clicks on the list are followed the same way.
    qApp->installEventFilter(this);

    centreOnScreen(this);

    LoadJournal();
    layoutWindow();
}

FrmMain::~FrmMain() {
    qApp->removeEventFilter(this);
}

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

    m_menu = new QMenu(QStringLiteral("Main"), this);
    m_menu->setObjectName(QStringLiteral("Mnumain"));
    QAction* xg = m_menu->addAction(QStringLiteral("修改数据(&A)"), this, &FrmMain::cmdEdit);
    xg->setObjectName(QStringLiteral("MnuXg"));
    QAction* sep = m_menu->addSeparator();
    sep->setObjectName(QStringLiteral("MnuLine1"));
    QAction* del = m_menu->addAction(QStringLiteral("删除数据(&D)"), this, &FrmMain::cmdDelete);
    del->setObjectName(QStringLiteral("MnuDel"));
}

void FrmMain::buildStatusBar() {
    m_staBar = new QStatusBar(this);
    m_staBar->setObjectName(QStringLiteral("StaBar"));
    m_staBar->setSizeGripEnabled(true);
    m_staBar->setGeometry(twRect(0, 9225, 13800, 375));
    for (int i = 0; i < 2; ++i) {
        m_panel[i] = new QLabel(m_staBar);
        m_panel[i]->setObjectName(QStringLiteral("StaBar_%1").arg(i + 1));
        m_panel[i]->setFrameShape(QFrame::StyledPanel);
        m_panel[i]->setFrameShadow(QFrame::Sunken);
    }
    m_panel[1]->setText(QStringLiteral("合计金额："));
    m_panel[1]->setToolTip(QStringLiteral("合计金额："));

    m_clockPanel = new QWidget(m_staBar);
    auto* clockLayout = new QHBoxLayout(m_clockPanel);
    clockLayout->setContentsMargins(2, 0, 2, 0);
    clockLayout->setSpacing(4);
    auto* clockIcon = new QLabel(m_clockPanel);
    clockIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    m_panel[2] = new QLabel(m_clockPanel);
    m_panel[2]->setObjectName(QStringLiteral("StaBar_3"));
    clockLayout->addWidget(clockIcon);
    clockLayout->addWidget(m_panel[2], 1);

    m_staBar->addWidget(m_panel[0]);
    m_staBar->addWidget(m_panel[1]);
    m_staBar->addWidget(m_clockPanel);
}

void FrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    layoutWindow();
}

void FrmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutWindow();
}

// The layout rule: the command bar and the list follow the window's width, the list
// takes the height that is left. A size that would come out negative is not applied;
// the other steps still are.
void FrmMain::layoutWindow() {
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

    m_frame1->placeAboutIcon();

    const int lvTop = m_frame1->y() + m_frame1->height() + tw(80);
    const int lvH = H - lvTop - staH - tw(40);
    m_lv->move(margin, lvTop);
    if (frameW > 0)
        m_lv->resize(frameW, m_lv->height());
    if (lvH > 0)
        m_lv->resize(m_lv->width(), lvH);

    m_panel[0]->setFixedWidth(tw(800));
    const int totalW = W - tw(3300);
    if (totalW > 0)
        m_panel[1]->setFixedWidth(totalW);
    // Wide enough for the whole time stamp with the default fonts.
    const int clockText =
        m_panel[2]->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    m_clockPanel->setFixedWidth(qMax(tw(2200), clockText + 16 + 16));
    update();
}

bool FrmMain::LoadJournal() {
    const std::optional<qint64> selected = selectedId();
    return showOutcome(m_keeper->load(), selected);
}

bool FrmMain::showOutcome(const Status& outcome, std::optional<qint64> selectedId) {
    m_panel[1]->setText(m_keeper->totalText());
    if (!outcome) {
        Msg::warn(this, outcome.error());
        return false;
    }
    // The entry just edited stays selected, so the keyboard can go on from it.
    if (selectedId && selectedRow() < 0) {
        if (const qsizetype row = m_keeper->model()->journal().rowOf(*selectedId); row >= 0)
            m_lv->selectRow(int(row));
    }
    if (m_keeper->takeOverflowWarning())
        Msg::warn(this, JournalKeeper::overflowWarning());
    return true;
}

void FrmMain::clearJournal() {
    showOutcome(m_keeper->clearAfterWipe());
}

bool FrmMain::ShowJournalTotal() {
    return showOutcome(m_keeper->recountTotal());
}

void FrmMain::tick() {
    m_panel[2]->setText(Clock::format(Clock::now()));
}

void FrmMain::appendEntry(const JournalEntry& entry) {
    const std::optional<qint64> selected = selectedId();
    showOutcome(m_keeper->appendEntry(entry), selected);
}

void FrmMain::changeEntry(const JournalEntry& entry) {
    showOutcome(m_keeper->changeEntry(entry, selectedRow()), entry.id);
}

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
        dialog->reject();
        cmdSet();
        if (auto* set = qobject_cast<FrmSet*>(m_dialog.data()))
            set->showItemNames(kind);
    }
}

void FrmMain::cmdFind() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("CmdFind"));
    // The query picks from the list in memory while that is the file's journal.
    openDialog(new FrmFind(m_session, m_keeper->snapshot(), this));
}

void FrmMain::cmdSearch() {
    cmdFind();
    if (auto* find = qobject_cast<FrmFind*>(m_dialog.data()))
        find->focusSearch();
}

void FrmMain::cmdSet() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("CmdSet"));
    auto* set = new FrmSet(m_session, this);
    connect(set, &FrmSet::journalChanged, this, &FrmMain::LoadJournal);
    connect(set, &FrmSet::journalWiped, this, &FrmMain::clearJournal);
    openDialog(set);
}

void FrmMain::cmdEdit() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("MnuXg"));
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
    showOutcome(m_keeper->deleteEntry(entry->id, selectedRow()));
}

void FrmMain::cmdAbout() {
    if (dialogOpen())
        return;
    emit commandStarted(QStringLiteral("ImgAbout"));
    openDialog(new frmAbout(this));
}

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
    default:
        return false;
    }
    // The dialog opens once the key has gone on to the focused control, outside the
    // delivery of the key itself.
    QMetaObject::invokeMethod(this, command, Qt::QueuedConnection);
    return false;
}

// Enter opens the selected row for editing, Delete deletes it, the Menu key and Shift+F10
// open the pop-up menu at it; with no row selected these keys do nothing.
bool FrmMain::listKey(QKeyEvent* key) {
    const bool menuKey = key->key() == Qt::Key_Menu ||
                         (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    void (FrmMain::*command)() = nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        command = &FrmMain::cmdEdit;
    else if (key->key() == Qt::Key_Delete)
        command = &FrmMain::cmdDelete;
    else if (!menuKey)
        return false;
    const QModelIndexList rows = m_lv->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return true;
    if (command) {
        QMetaObject::invokeMethod(this, command, Qt::QueuedConnection);
        return true;
    }
    const QRect row = m_lv->visualRect(rows.first());
    m_menu->popup(m_lv->viewport()->mapToGlobal(row.center()));
    return true;
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_lv && listKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_lv->viewport() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            m_menu->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == m_lv->viewport() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            cmdEdit();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
