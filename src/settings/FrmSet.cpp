#include "FrmSet.h"

#include "BrowseFolder.h"
#include "BusyWork.h"
#include "ChangeLogRow.h"
#include "Controls.h"
#include "DataFile.h"
#include "DataSession.h"
#include "DialogSetup.h"
#include "FrmAdd.h"
#include "KeyPreview.h"
#include "Msg.h"
#include "Panel.h"
#include "RestoreBackup.h"
#include "StateChange.h"
#include "Twips.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <optional>

namespace {

QFrame* frame(QWidget* parent, const char* name, QRect at) {
    auto* f = new Panel(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setGeometry(at);
    return f;
}

} // namespace

FrmSet::FrmSet(DataSession& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_names(session), m_options(session), m_logon(session),
      m_files(session) {
    // Esc closes it from every page, as the pages' 取消 buttons do.
    setUpDialog(this, "FrmSet", QStringLiteral("软件设置"), 5865, 5895, EscapeCloses::Yes);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tbsOptions"));
    m_tabs->setAccessibleName(QStringLiteral("设置选项"));
    m_tabs->setGeometry(twRect(180, 180, 5475, 5595));
    for (const char16_t* caption : {u"修改密码", u"基本信息", u"数据库操作"})
        m_tabs->addTab(new QWidget, QString::fromUtf16(caption));

    for (int i = 0; i < 3; ++i) {
        m_pages[i] = new Panel(this);
        m_pages[i]->setObjectName(QStringLiteral("Picoptions_%1").arg(i));
        m_pages[i]->setFrameShape(QFrame::Box);
        m_pages[i]->setGeometry(twRect(360, 540, 5175, 5055));
        m_pages[i]->setAutoFillBackground(true);
    }

    buildPasswordPage();
    buildNamesPage();
    buildDataPage();

    connect(m_tabs, &QTabWidget::currentChanged, this, &FrmSet::switchPage);
    // Only the selected page is live from the start: hidden controls take no Tab stop and
    // no screen reader finds them.
    switchPage(m_tabs->currentIndex());
    // Ctrl+Tab moves to the next tab from anywhere in the window; Ctrl+Shift+Tab does nothing.
    new KeyPreview(this, [this](QKeyEvent* key) {
        const bool ctrlOnly = key->modifiers() == Qt::ControlModifier;
        if (key->key() == Qt::Key_Tab && ctrlOnly) {
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count());
            return true;
        }
        return key->key() == Qt::Key_Backtab && (key->modifiers() & Qt::ControlModifier);
    });

    setTabOrder(m_tabs, m_txtOldPwd);
    m_tabs->setFocus();
    load();
}

void FrmSet::buildPasswordPage() {
    QWidget* p = m_pages[0];
    const char16_t* const captions[] = {u"输入旧密码：", u"输入新密码：", u"确认新密码："};
    const int tops[] = {540, 1200, 1860};
    QLabel* labels[3];
    for (int i = 0; i < 3; ++i)
        labels[i] = makeLabel(p, QStringLiteral("Label1_%1").arg(i),
                              QString::fromUtf16(captions[i]), twRect(420, tops[i], 1155, 375));
    m_txtOldPwd = makeTextBox(p, QStringLiteral("TxtOldPwd"), twRect(1560, 480, 3075, 375), true);
    m_txtNewPwd1 =
        makeTextBox(p, QStringLiteral("TxtNewPwd1"), twRect(1560, 1140, 3075, 375), true);
    m_txtNewPwd2 =
        makeTextBox(p, QStringLiteral("TxtNewPwd2"), twRect(1560, 1800, 3075, 375), true);
    auto* ok = makeButton(p, QStringLiteral("CmdPwdOk"), QStringLiteral("确定(&O)"),
                          twRect(540, 2820, 1575, 435));
    auto* cancel = makeButton(p, QStringLiteral("CmdPwdCancel"), QStringLiteral("取消(&C)"),
                              twRect(2760, 2820, 1575, 435));
    // Each box is read out with its label.
    labels[0]->setBuddy(m_txtOldPwd);
    labels[1]->setBuddy(m_txtNewPwd1);
    labels[2]->setBuddy(m_txtNewPwd2);
    connect(ok, &QPushButton::clicked, this, &FrmSet::changePassword);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmSet::buildNamesPage() {
    QWidget* p = m_pages[1];
    m_optBuy = makeOption(p, QStringLiteral("OptBuy"), QStringLiteral("买入物品名"),
                          twRect(300, 60, 1335, 315));
    m_optSell = makeOption(p, QStringLiteral("OptSell"), QStringLiteral("卖出物品名"),
                           twRect(1860, 60, 1395, 315));
    m_optBuy->setChecked(true);
    m_lt = new QListWidget(p);
    m_lt->setObjectName(QStringLiteral("Lt"));
    m_lt->setAccessibleName(QStringLiteral("物品名称"));
    m_lt->setGeometry(twRect(300, 480, 4035, 2580));
    selectOnKeyboardFocus(m_lt);
    auto* add = makeButton(p, QStringLiteral("CmdAdd"), QStringLiteral("增加(&A)"),
                           twRect(300, 3300, 1155, 375));
    auto* edit = makeButton(p, QStringLiteral("CmdEdit"), QStringLiteral("修改(&E)"),
                            twRect(1680, 3300, 1155, 375));
    auto* del = makeButton(p, QStringLiteral("CmdDel"), QStringLiteral("删除(&D)"),
                           twRect(3180, 3300, 1155, 375));
    onOptionChosen(m_optBuy, [this] { refillNames(); });
    onOptionChosen(m_optSell, [this] { refillNames(); });
    connect(add, &QPushButton::clicked, this, &FrmSet::addName);
    connect(edit, &QPushButton::clicked, this, &FrmSet::renameName);
    connect(m_lt, &QListWidget::itemDoubleClicked, this, &FrmSet::renameName);
    // A double-click beside the names asks for one, as 修改 does without one.
    onBlankDoubleClick(m_lt, [this] {
        Msg::show(this, QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
    });
    connect(del, &QPushButton::clicked, this, &FrmSet::deleteName);
}

void FrmSet::buildDataPage() {
    QWidget* p = m_pages[2];
    m_frame1 = frame(p, "Frame1", twRect(120, 420, 4935, 975));
    m_txtBak = makeTextBox(m_frame1, QStringLiteral("TxtBak"), twRect(120, 420, 4095, 375));
    auto* picture2 = new QWidget(m_frame1);
    picture2->setObjectName(QStringLiteral("Picture2"));
    picture2->setGeometry(twRect(4260, 120, 615, 795));
    auto* bak = makeButton(picture2, QStringLiteral("CmdBak"), QStringLiteral("..."),
                           twRect(60, 300, 495, 375));
    bak->setAccessibleName(QStringLiteral("选择备份目录"));

    m_frame2 = frame(p, "Frame2", twRect(120, 1800, 4935, 975));
    m_txtRef = makeTextBox(m_frame2, QStringLiteral("TxtRef"), twRect(120, 420, 4095, 375));
    auto* picture1 = new QWidget(m_frame2);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setGeometry(twRect(4260, 180, 615, 735));
    auto* ref = makeButton(picture1, QStringLiteral("CmdRef"), QStringLiteral("..."),
                           twRect(60, 240, 495, 375));
    ref->setAccessibleName(QStringLiteral("选择恢复目录"));
    m_frame2->setEnabled(false);

    // Each option lies across the top edge of its frame and serves as its title.
    m_optBak = makeOption(p, QStringLiteral("OptBak"), QStringLiteral("数据备份"),
                          twRect(240, 360, 1035, 315));
    m_optRef = makeOption(p, QStringLiteral("OptRef"), QStringLiteral("数据恢复"),
                          twRect(240, 1740, 1035, 375));
    m_optBak->setChecked(true);
    for (QRadioButton* o : {m_optBak, m_optRef}) {
        o->setAutoFillBackground(true);
        o->adjustSize();
        o->raise();
    }
    // Each path box is named by the option that heads its frame.
    m_txtBak->setAccessibleName(m_optBak->text());
    m_txtRef->setAccessibleName(m_optRef->text());

    auto* start = makeButton(p, QStringLiteral("CmdStart"), QStringLiteral("初始化本软件"),
                             twRect(120, 3060, 1395, 435));
    auto* run = makeButton(p, QStringLiteral("CmdDataAdd"), QStringLiteral("确定(&O)"),
                           twRect(2100, 3060, 1395, 435));
    auto* exit = makeButton(p, QStringLiteral("CmdDataExit"), QStringLiteral("取消(&C)"),
                            twRect(3660, 3060, 1395, 435));

    onOptionChosen(m_optBak, [this] { dataMode(); });
    onOptionChosen(m_optRef, [this] { dataMode(); });
    connect(bak, &QPushButton::clicked, this, &FrmSet::chooseBackupFolder);
    connect(ref, &QPushButton::clicked, this, &FrmSet::chooseRestoreFolder);
    // Top to bottom, as the page lays them out.
    // Below the buttons: the change log's size, and clearing its old records.
    m_logRow = new ChangeLogRow(m_session, p, twRect(120, 3660, 4935, 1035));
    const QList<QWidget*> logControls = m_logRow->tabOrder();
    QWidget* const order[] = {m_optBak, m_txtBak, bak,  m_optRef,       m_txtRef,      ref,
                              start,    run,      exit, logControls[0], logControls[1]};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    connect(run, &QPushButton::clicked, this, &FrmSet::runDataOperation);
    connect(start, &QPushButton::clicked, this, &FrmSet::initialise);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void FrmSet::load() {
    refillNames();
    const Result<QString> path = m_options.backupPath();
    if (!path)
        Msg::warn(this, path.error());
    else
        m_txtBak->setText(path.value());
}

void FrmSet::switchPage(int index) {
    for (int i = 0; i < 3; ++i) {
        m_pages[i]->setVisible(i == index);
        m_pages[i]->setEnabled(i == index);
    }
}

QString FrmSet::dataFolder() const {
    // Backups go beside the data file unless the user chooses otherwise.
    return QFileInfo(m_session.path()).absolutePath();
}

void FrmSet::showItemNames(EntryKind kind) {
    m_tabs->setCurrentIndex(1);
    (kind == EntryKind::Buy ? m_optBuy : m_optSell)->setChecked(true);
    m_pages[1]->findChild<QPushButton*>(QStringLiteral("CmdAdd"))->setFocus();
}

EntryKind FrmSet::namesKind() const {
    return m_optBuy->isChecked() ? EntryKind::Buy : EntryKind::Sell;
}

void FrmSet::changePassword() {
    const QString old = m_txtOldPwd->text(), new1 = m_txtNewPwd1->text(),
                  new2 = m_txtNewPwd2->text();
    const Result<LogonStore::PasswordOutcome> r =
        BusyWork::run(this, QStringLiteral("正在修改密码，请稍候……"),
                      [&] { return m_logon.changePassword(old, new1, new2); });
    if (!r) {
        Msg::warn(this, r.error());
        return;
    }
    switch (r.value()) {
    case LogonStore::PasswordOutcome::WrongOld:
        Msg::show(this, QStringLiteral("原密码输入不正确！"), Msg::kAppTitle, Msg::Icon::None);
        m_txtOldPwd->setFocus();
        break;
    case LogonStore::PasswordOutcome::Mismatch:
        Msg::show(this, QStringLiteral("两次输入的密码不一致！"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        break;
    case LogonStore::PasswordOutcome::Changed:
        Msg::show(this, QStringLiteral("密码修改成功！"), Msg::kTitleInfo, Msg::Icon::Information);
        break;
    case LogonStore::PasswordOutcome::NoPasswordRow:
        Msg::warn(this, QStringLiteral("数据文件中没有密码记录，无法修改密码。"));
        break;
    }
}

void FrmSet::refillNames() {
    m_lt->clear();
    const Result<QList<ItemNameStore::ItemName>> names = m_names.itemNameRows(namesKind());
    if (!names) {
        Msg::warn(this, names.error());
        return;
    }
    for (const ItemNameStore::ItemName& n : names.value()) {
        auto* item = new QListWidgetItem(n.name, m_lt);
        item->setData(Qt::UserRole, n.id);
    }
}

void FrmSet::addName() {
    auto* add = new FrmAdd(m_session, FrmAdd::AddName, namesKind(), this);
    // Read back from the file, so the new name comes with its row.
    connect(add, &FrmAdd::nameSaved, this, &FrmSet::refillNames);
    add->open();
}

void FrmSet::renameName() {
    QListWidgetItem* item = m_lt->currentRow() >= 0 ? m_lt->currentItem() : nullptr;
    if (!item || !item->isSelected()) {
        Msg::show(this, QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
        return;
    }
    auto* rename = new FrmAdd(m_session, FrmAdd::RenameName, namesKind(), this, item->text());
    connect(rename, &FrmAdd::nameSaved, m_lt, [this](const QString& name) {
        if (QListWidgetItem* current = m_lt->currentItem())
            current->setText(name);
    });
    rename->open();
}

void FrmSet::deleteName() {
    QListWidgetItem* item = m_lt->currentRow() >= 0 ? m_lt->currentItem() : nullptr;
    if (!item || !item->isSelected()) {
        Msg::show(this, QStringLiteral("请选择一条记录！"), Msg::kAppTitle, Msg::Icon::None);
        return;
    }
    const Result<bool> deleted =
        m_names.deleteItemName(namesKind(), item->data(Qt::UserRole).toLongLong());
    if (!deleted) {
        Msg::warn(this, deleted.error());
        return;
    }
    if (!deleted.value()) {
        Msg::show(this, QStringLiteral("找不到要删除的名称，它可能已被删除。"), Msg::kTitleInfo,
                  Msg::Icon::Warning);
        refillNames();
        return;
    }
    delete m_lt->takeItem(m_lt->row(item));
    m_lt->setCurrentRow(-1);
    m_lt->clearSelection();
    Msg::show(this, QStringLiteral("删除成功！"), Msg::kTitleInfo, Msg::Icon::Information);
}

void FrmSet::dataMode() {
    const bool backup = m_optBak->isChecked();
    m_frame1->setEnabled(backup);
    m_frame2->setEnabled(!backup);
    (backup ? m_txtBak : m_txtRef)->setFocus();
}

void FrmSet::chooseBackupFolder() {
    const QString folder = BrowseFolder(this, QStringLiteral("请选择目录"), dataFolder());
    if (folder.isEmpty())
        return;
    m_txtBak->setText(DataFile::backupFileIn(folder));
    if (const Status s = m_options.setBackupPath(m_txtBak->text()); !s)
        Msg::warn(this, s.error());
}

void FrmSet::chooseRestoreFolder() {
    const QString folder = BrowseFolder(this, QStringLiteral("请选择目录"), dataFolder());
    if (folder.isEmpty())
        return;
    m_txtRef->setText(DataFile::backupFileIn(folder));
}

bool FrmSet::confirmBackupTarget(const QString& typed) {
    if (typed.trimmed().isEmpty())
        return true; // the backup says what is missing
    const QFileInfo to(m_files.backupTarget(typed));
    if (to.exists() && to.canonicalFilePath() == QFileInfo(m_session.path()).canonicalFilePath())
        return true; // the backup refuses it and says why
    if (to.isSymLink())
        return Msg::ask(this,
                        QStringLiteral("%1 是一个链接，指向 %2。\n是否把数据备份到它指向的文件？")
                            .arg(to.filePath(), to.symLinkTarget()),
                        Msg::kTitleInfo);
    if (to.isFile())
        return Msg::ask(this,
                        QStringLiteral("备份文件 %1 已经存在，是否替换它？").arg(to.filePath()),
                        Msg::kTitleInfo);
    return true;
}

void FrmSet::runDataOperation() {
    if (m_optBak->isChecked()) {
        // The path as typed is used untrimmed; only a chosen folder is remembered.
        const QString target = m_txtBak->text();
        if (!confirmBackupTarget(target))
            return;
        const Status s = BusyWork::run(this, QStringLiteral("正在备份数据，请稍候……"),
                                       [&] { return m_files.backupTo(target); });
        if (!s) {
            Msg::show(this, s.error(), Msg::kTitleInfo, Msg::Icon::Warning);
            return;
        }
        Msg::show(this, QStringLiteral("数据备份成功！"), Msg::kTitleInfo, Msg::Icon::None);
        return;
    }
    const Status restored = restoreFromBackup(this, m_files, m_txtRef->text().trimmed());
    if (!restored) {
        Msg::show(this, restored.error(), Msg::kTitleInfo, Msg::Icon::Warning);
        return;
    }
    Msg::show(this,
              m_files.restoredHasPassword()
                  ? QStringLiteral("还原成功！\n下次登陆时，请输入所还原数据的登陆密码。")
                  : QStringLiteral("还原成功！"),
              Msg::kTitleInfo, Msg::Icon::None);
    m_logRow->refresh();
    emit journalChanged();
}

void FrmSet::initialise() {
    if (!Msg::ask(this, QStringLiteral("是否初始化本软件，初始化之后所有数据都将消失。"),
                  Msg::kTitleInfo))
        return;
    const Status wiped = BusyWork::run(this, QStringLiteral("正在初始化，请稍候……"),
                                       [&] { return m_files.wipeAll(); });
    if (const Status& s = wiped; !s) {
        Msg::warn(this, s.error());
        return;
    }
    m_logRow->refresh();
    emit journalWiped();
    m_lt->clear();
}
