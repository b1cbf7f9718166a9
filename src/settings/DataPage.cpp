/*
 * Runs the backup, the restore and the wipe of the data file from one page. Two options choose
 * which frame is live; dataMode() switches the frames, and the run button then acts on the path
 * box of the chosen one. Picking a folder or a copy fills a path box, and the work itself waits
 * for the run button. The file work goes through m_files, and after a successful restore or wipe a
 * signal tells the window that the journal has to follow.
 */
#include "DataPage.h"

#include "AutoBackupRow.h"
#include "BackupSchedule.h"
#include "BrowseFolder.h"
#include "BusyWork.h"
#include "ChangeLogRow.h"
#include "Controls.h"
#include "CopyChooser.h"
#include "DataFile.h"
#include "DataSession.h"
#include "Msg.h"
#include "RestoreBackup.h"
#include "StateChange.h"
#include "Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

namespace {

// Compares canonical paths, so a link or a ".." does not hide a match. A path that does not exist
// has an empty canonical path; without the isEmpty() test two missing folders would count as the
// same one.
bool sameFolder(const QString& a, const QString& b) {
    const QString x = QFileInfo(a).canonicalFilePath(), y = QFileInfo(b).canonicalFilePath();
    return !x.isEmpty() && x == y;
}

QFrame* frame(QWidget* parent, const char* name, QRect at) {
    auto* f = new Panel(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setGeometry(at);
    return f;
}

} // namespace

DataPage::DataPage(DataSession& session, BackupSchedule& backups, QWidget* parent)
    : Panel(parent), m_session(session), m_backups(backups), m_options(session), m_files(session) {
    m_frame1 = frame(this, "Frame1", twRect(120, 420, 4935, 975));
    m_txtBak = makeTextBox(m_frame1, QStringLiteral("TxtBak"), twRect(120, 420, 4095, 375));
    auto* picture2 = new QWidget(m_frame1);
    picture2->setObjectName(QStringLiteral("Picture2"));
    picture2->setGeometry(twRect(4260, 120, 615, 795));
    auto* bak = makeButton(picture2, QStringLiteral("CmdBak"), QStringLiteral("..."),
                           twRect(60, 300, 495, 375));
    bak->setAccessibleName(QStringLiteral("选择备份目录"));

    m_frame2 = frame(this, "Frame2", twRect(120, 1800, 4935, 975));
    m_txtRef = makeTextBox(m_frame2, QStringLiteral("TxtRef"), twRect(120, 420, 4095, 375));
    auto* picture1 = new QWidget(m_frame2);
    picture1->setObjectName(QStringLiteral("Picture1"));
    picture1->setGeometry(twRect(4260, 180, 615, 735));
    auto* ref = makeButton(picture1, QStringLiteral("CmdRef"), QStringLiteral("..."),
                           twRect(60, 240, 495, 375));
    ref->setAccessibleName(QStringLiteral("选择要还原的备份"));
    // Set by hand to agree with m_optBak being checked below: dataMode() is connected after that,
    // so it does not run for this first check and does not move the focus.
    m_frame2->setEnabled(false);

    // Each option lies across the top edge of its frame and serves as its title.
    m_optBak = makeOption(this, QStringLiteral("OptBak"), QStringLiteral("数据备份"),
                          twRect(240, 360, 1035, 315));
    m_optRef = makeOption(this, QStringLiteral("OptRef"), QStringLiteral("数据恢复"),
                          twRect(240, 1740, 1035, 375));
    m_optBak->setChecked(true);
    // The backup option starts at 360 and its frame at 420, so the two overlap. The filled
    // background hides the frame's edge behind the text, adjustSize() fits the hidden stretch to
    // the caption, and raise() keeps the option above the frame.
    for (QRadioButton* o : {m_optBak, m_optRef}) {
        o->setAutoFillBackground(true);
        o->adjustSize();
        o->raise();
    }
    // Each path box is named by the option that heads its frame.
    m_txtBak->setAccessibleName(m_optBak->text());
    m_txtRef->setAccessibleName(m_optRef->text());

    auto* start = makeButton(this, QStringLiteral("CmdStart"), QStringLiteral("初始化本软件"),
                             twRect(120, 3060, 1395, 435));
    auto* run = makeButton(this, QStringLiteral("CmdDataAdd"), QStringLiteral("确定(&O)"),
                           twRect(2100, 3060, 1395, 435));
    auto* exit = makeButton(this, QStringLiteral("CmdDataExit"), QStringLiteral("取消(&C)"),
                            twRect(3660, 3060, 1395, 435));

    onOptionChosen(m_optBak, [this] { dataMode(); });
    onOptionChosen(m_optRef, [this] { dataMode(); });
    connect(bak, &QPushButton::clicked, this, &DataPage::chooseBackupFolder);
    connect(ref, &QPushButton::clicked, this, &DataPage::chooseRestoreSource);
    // Top to bottom, as the page lays them out.
    // Below the buttons: the change log's size, and clearing its old records.
    m_logRow = new ChangeLogRow(m_session, this, twRect(120, 3660, 4935, 1035));
    // Below it: the program's own copies.
    m_autoRow = new AutoBackupRow(m_backups, this, twRect(120, 4740, 4935, 1335));
    QList<QWidget*> order{m_optBak, m_txtBak, bak, m_optRef, m_txtRef, ref, start, run, exit};
    order << m_logRow->tabOrder() << m_autoRow->tabOrder();
    // Links neighbours pair by pair, so a new control joins the Tab order by taking its place in
    // the list. The two rows bring their own controls in their own order.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    connect(run, &QPushButton::clicked, this, &DataPage::runDataOperation);
    connect(start, &QPushButton::clicked, this, &DataPage::initialise);
    connect(exit, &QPushButton::clicked, this, &DataPage::closeRequested);
}

void DataPage::load() {
    // A failed read leaves the path box as it is; the page can still be used with a typed path.
    const Result<QString> path = m_options.backupPath();
    if (!path)
        Msg::warn(window(), path.error());
    else
        m_txtBak->setText(path.value());
}

QString DataPage::dataFolder() const {
    // Backups go beside the data file unless the user chooses otherwise.
    return QFileInfo(m_session.path()).absolutePath();
}

void DataPage::dataMode() {
    // Both options call this, so the state is read from m_optBak and the restore side is taken as
    // its opposite.
    const bool backup = m_optBak->isChecked();
    m_frame1->setEnabled(backup);
    m_frame2->setEnabled(!backup);
    (backup ? m_txtBak : m_txtRef)->setFocus();
}

void DataPage::chooseBackupFolder() {
    // A backup beside the data file dies with its disk: the chooser starts where the last
    // backup went, or in the user's documents, never in the data file's folder.
    const QString remembered = QFileInfo(m_txtBak->text().trimmed()).absolutePath();
    // The path box holds a file, so its folder is what counts. With D:/bak/a.hdb in the box the
    // chooser starts in D:/bak; if that folder is gone, or is the data file's own, it starts in
    // the documents folder instead.
    const QString startIn =
        !m_txtBak->text().trimmed().isEmpty() && QFileInfo(remembered).isDir() &&
                !sameFolder(remembered, dataFolder())
            ? remembered
            : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder = BrowseFolder(window(), QStringLiteral("请选择目录"), startIn);
    if (folder.isEmpty())
        return;
    if (sameFolder(folder, dataFolder()) &&
        !Msg::ask(window(),
                  QStringLiteral("%1 就是数据文件所在的文件夹：磁盘损坏时，备份会和数据一起丢失。"
                                 "建议备份到另一个磁盘或 U 盘。\n是否仍然备份到这里？")
                      .arg(QDir::toNativeSeparators(folder)),
                  Msg::kTitleInfo, Msg::Default::No))
        return;
    // The chosen folder becomes a full file path here, and that path is what is remembered. If it
    // cannot be stored the user is warned, but the box keeps it and a backup can still use it.
    m_txtBak->setText(DataFile::backupFileIn(folder));
    if (const Status s = m_options.setBackupPath(m_txtBak->text()); !s)
        Msg::warn(window(), s.error());
}

void DataPage::chooseRestoreSource() {
    const QString chosen = CopyChooser::ask(m_session, m_backups.backup().folder(), window());
    if (chosen.isEmpty())
        return;
    m_txtRef->setText(QDir::toNativeSeparators(chosen));
    m_txtRef->setFocus();
}

bool DataPage::confirmBackupTarget(const QString& typed) {
    if (typed.trimmed().isEmpty())
        return true; // the backup says what is missing
    const QFileInfo to(m_files.backupTarget(typed));
    // Tested before the questions below because canonicalFilePath() follows links: a link that
    // leads to the data file ends here too, and the user is not asked to confirm a backup that
    // will be refused.
    if (to.exists() && to.canonicalFilePath() == QFileInfo(m_session.path()).canonicalFilePath())
        return true; // the backup refuses it and says why
    // isFile() follows links, so a link has to be caught first; otherwise one that leads to an
    // ordinary file would get the plain replace question. A link whose target is missing also
    // lands here, since isSymLink() looks at the link itself.
    if (to.isSymLink())
        return Msg::ask(window(),
                        QStringLiteral("%1 是一个链接，指向 %2。\n是否把数据备份到它指向的文件？")
                            .arg(to.filePath(), to.symLinkTarget()),
                        Msg::kTitleInfo);
    if (to.isFile())
        return Msg::ask(window(),
                        QStringLiteral("备份文件 %1 已经存在，是否替换它？").arg(to.filePath()),
                        Msg::kTitleInfo);
    return true;
}

void DataPage::runDataOperation() {
    if (m_optBak->isChecked()) {
        // The path as typed is used untrimmed; only a chosen folder is remembered.
        const QString target = m_txtBak->text();
        if (!confirmBackupTarget(target))
            return;
        const Status s = BusyWork::run(window(), QStringLiteral("正在备份数据，请稍候……"),
                                       [&] { return m_files.backupTo(target); });
        if (!s) {
            Msg::show(window(), s.error(), Msg::kTitleInfo, Msg::Icon::Warning);
            return;
        }
        Msg::show(window(), QStringLiteral("数据备份成功！"), Msg::kTitleInfo, Msg::Icon::None);
        return;
    }
    // Reached when the restore option is chosen. Unlike the backup path, this one is trimmed
    // before use.
    const Status restored = restoreFromBackup(window(), m_files, m_txtRef->text().trimmed());
    if (!restored) {
        Msg::show(window(), restored.error(), Msg::kTitleInfo, Msg::Icon::Warning);
        return;
    }
    Msg::show(window(),
              m_files.restoredHasPassword()
                  ? QStringLiteral("还原成功！\n下次登陆时，请输入所还原数据的登陆密码。")
                  : QStringLiteral("还原成功！"),
              Msg::kTitleInfo, Msg::Icon::None);
    // Both rows show what the data file holds, and that file has just been replaced, so they are
    // read again here; the journal is left to whoever receives the signal.
    m_logRow->refresh();
    m_autoRow->refresh();
    emit journalChanged();
}

void DataPage::initialise() {
    if (!Msg::ask(window(), QStringLiteral("是否初始化本软件，初始化之后所有数据都将消失。"),
                  Msg::kTitleInfo, Msg::Default::No))
        return;
    const Status wiped = BusyWork::run(window(), QStringLiteral("正在初始化，请稍候……"),
                                       [&] { return m_files.wipeAll(); });
    // A failure returns before journalWiped is sent, so the window does not empty its names page
    // for data that was not reported as wiped.
    if (const Status& s = wiped; !s) {
        Msg::warn(window(), s.error());
        return;
    }
    m_logRow->refresh();
    emit journalWiped();
}
