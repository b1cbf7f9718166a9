/*
 * Lets the user switch the daily backup on or off, start one at once and choose its folder, and
 * shows how the last one went. The row keeps no backup state of its own: each action goes to the
 * shared BackupSchedule, and refresh() then reads the widgets' contents back from it. The
 * schedule's finished signal leads to copyDone(), which updates a visible row and announces the
 * result.
 */
#include "AutoBackupRow.h"

#include "Announce.h"
#include "BackupSchedule.h"
#include "BrowseFolder.h"
#include "Controls.h"
#include "DataFile.h"
#include "Msg.h"
#include "StateChange.h"
#include "Twips.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AutoBackupRow::AutoBackupRow(BackupSchedule& backups, QWidget* parent, QRect at)
    : QWidget(parent), m_backups(backups) {
    setObjectName(QStringLiteral("AutoRow"));
    setGeometry(at);
    m_on = new QCheckBox(QStringLiteral("每天自动备份(&U)"), this);
    m_on->setObjectName(QStringLiteral("ChkAuto"));
    m_on->setGeometry(twRect(0, 30, 2760, 315));
    m_now = makeButton(this, QStringLiteral("CmdAutoNow"), QStringLiteral("立即备份(&N)"),
                       twRect(3600, 0, 1335, 375));
    m_last = makeLabel(this, QStringLiteral("LblAutoLast"), QString(), twRect(0, 435, 4935, 480));
    m_last->setWordWrap(true);
    auto* caption = makeLabel(this, QStringLiteral("LblAutoDir"), QStringLiteral("备份目录(&D)："),
                              twRect(0, 1020, 1260, 255));
    m_folder = makeTextBox(this, QStringLiteral("TxtAutoDir"), twRect(1260, 960, 3075, 375));
    m_folder->setReadOnly(true);
    m_folder->setAccessibleName(QStringLiteral("自动备份目录"));
    caption->setBuddy(m_folder);
    m_choose = makeButton(this, QStringLiteral("CmdAutoDir"), QStringLiteral("..."),
                          twRect(4440, 960, 495, 375));
    m_choose->setAccessibleName(QStringLiteral("选择自动备份目录"));

    onCheckChanged(m_on, [this](bool on) {
        if (const Status s = m_backups.setEnabled(on); !s) {
            Msg::warn(window(), s.error());
            // The schedule did not take the change, so the box goes back to the state it holds.
            refresh();
        }
    });
    connect(m_now, &QPushButton::clicked, this, &AutoBackupRow::makeNow);
    connect(m_choose, &QPushButton::clicked, this, &AutoBackupRow::chooseFolder);
    connect(&m_backups, &BackupSchedule::finished, this, &AutoBackupRow::copyDone);
    // Only the settings are filled in here; the status text waits for showEvent().
    showSettings();
}

QList<QWidget*> AutoBackupRow::tabOrder() const {
    return {m_on, m_now, m_folder, m_choose};
}

void AutoBackupRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void AutoBackupRow::showSettings() {
    // Without the blocker, setChecked() would signal a change and the handler above would send the
    // value just read back to the schedule.
    const QSignalBlocker quiet(m_on);
    m_on->setChecked(m_backups.enabled());
    m_folder->setText(QDir::toNativeSeparators(m_backups.backup().folder()));
    // A path longer than the box then shows from its beginning.
    m_folder->setCursorPosition(0);
}

void AutoBackupRow::refresh() {
    showSettings();
    m_now->setEnabled(!m_backups.busy());
    QString text;
    if (m_backups.busy()) {
        text = QStringLiteral("正在备份……");
    } else if (const std::optional<AutoBackup::Copy> c = m_backups.newestCopy(); !c) {
        text = QStringLiteral("最近一次可用备份：无");
    } else {
        const QString made = c->made.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // A copy that does not open gets its date only, without a count of entries.
        text = c->opens ? QStringLiteral("最近一次可用备份：%1（%2 条记录）")
                              .arg(made)
                              .arg(c->summary.entries)
                        : QStringLiteral("最近一次备份：%1（当前的密码打不开它）").arg(made);
    }
    // A second line is added for one reason at most: the last failure comes first, and the
    // same-disk warning shows only when there is no failure and no backup is running.
    if (!m_backups.lastFailure().isEmpty())
        text += QLatin1Char('\n') + m_backups.lastFailure();
    else if (!m_backups.busy() && m_backups.backup().onTheDataDisk())
        text += QStringLiteral("\n备份和数据文件在同一个磁盘上，磁盘坏了会一起丢失。");
    m_last->setText(text);
    m_last->setToolTip(text);
}

void AutoBackupRow::makeNow() {
    if (!m_backups.makeNow())
        return;
    // If the backup is still running here, this disables the button and the text announced is the
    // one for a backup in progress.
    refresh();
    announce(m_last->text(), window());
}

void AutoBackupRow::chooseFolder() {
    const QString folder =
        BrowseFolder(window(), QStringLiteral("请选择自动备份的目录"), m_backups.backup().folder());
    // An empty folder leaves the setting as it was.
    if (folder.isEmpty())
        return;
    if (const Status s = m_backups.setFolder(folder); !s)
        Msg::warn(window(), s.error());
    // Runs after a refusal too, so the box shows the folder the schedule really uses.
    refresh();
}

void AutoBackupRow::copyDone(bool ok, const QString& message) {
    Q_UNUSED(ok);
    // A hidden row can skip this, since showEvent() refreshes it when it is next shown.
    if (!isVisible())
        return;
    refresh();
    announce(message, window());
}
