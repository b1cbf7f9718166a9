/*
 * Lists the backup copies found for a session and returns the path of the one picked, or of a file
 * browsed for. The constructor fills the rows with time and kind at once and starts a reader
 * thread; what the copies hold comes back through queued calls to showRead() on the dialog's
 * thread. Row numbers tie the two together, so the rows have to stay in the order of m_copies.
 * m_chosen is set just before accept(), and ask() reads it after exec() returns.
 */
#include "CopyChooser.h"

#include "Controls.h"
#include "DataFile.h"
#include "DataSession.h"
#include "DialogSetup.h"
#include "Money.h"
#include "SaveFile.h"
#include "Twips.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

namespace {
// Returns a reference to a function-local static, so that setAnswer() can replace the stored
// function and ask() can test whether one is set.
std::function<QString(CopyChooser&)>& testAnswer() {
    static std::function<QString(CopyChooser&)> answer;
    return answer;
}
// Columns is the number of columns, 5, and not a column itself; the header labels and the widths
// follow this order.
enum Column { Made, Kind, Entries, Total, Password, Columns };
const QString kUnknown = QStringLiteral("—");
} // namespace

CopyChooser::CopyChooser(DataSession& session, const QString& autoFolder, QWidget* parent)
    : QDialog(parent), m_session(session),
      m_copies(BackupCopies::list(autoFolder, DataFile::safetyCopyFolder(session.path()))) {
    setUpDialog(this, "FrmCopies", QStringLiteral("选择要还原的备份"), 9600, 5100,
                EscapeCloses::Yes);
    setAttribute(Qt::WA_DeleteOnClose, false); // asked with exec(), its answer read after
    auto* caption = makeLabel(this, QStringLiteral("LblCopies"), QStringLiteral("备份(&L)："),
                              twRect(240, 120, 9120, 255));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("LvCopies"));
    m_list->setAccessibleName(QStringLiteral("备份"));
    m_list->setGeometry(twRect(240, 420, 9120, 3780));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("类型"),
                             QStringLiteral("记录条数"), QStringLiteral("合计金额"),
                             QStringLiteral("登陆密码")});
    // These add up to 8900 of the list's 9120 units, so the columns together stay narrower than
    // the list.
    const int widths[] = {2300, 2000, 1300, 2000, 1300};
    for (int c = 0; c < Columns; ++c)
        m_list->setColumnWidth(c, tw(widths[c]));
    caption->setBuddy(m_list);
    auto* browse = makeButton(this, QStringLiteral("CmdBrowse"), QStringLiteral("其他文件(&W)..."),
                              twRect(240, 4440, 1800, 450));
    auto* ok = makeButton(this, QStringLiteral("CmdOk"), QStringLiteral("确定(&O)"),
                          twRect(6300, 4440, 1440, 450));
    auto* cancel = makeButton(this, QStringLiteral("CmdCancel"), QStringLiteral("取消(&C)"),
                              twRect(7920, 4440, 1440, 450));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CopyChooser::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CopyChooser::browse);
    connect(m_list, &QTreeWidget::itemActivated, this, &CopyChooser::choose);
    fill();
    selectOnKeyboardFocus(m_list);
    m_list->setFocus();
}

// The thread's lambda uses this object, so the thread has to end before the members go. m_stop is
// looked at between copies, so the wait lasts until the copy being read is done; calls to
// showRead() that are still queued are dropped with the object.
CopyChooser::~CopyChooser() {
    if (m_reader) {
        m_stop = true;
        m_reader->wait();
        delete m_reader;
    }
}

QString CopyChooser::ask(DataSession& session, const QString& autoFolder, QWidget* parent) {
    CopyChooser chooser(session, autoFolder, parent);
    if (testAnswer()) {
        chooser.waitForFigures();
        return testAnswer()(chooser);
    }
    return chooser.exec() == QDialog::Accepted ? chooser.m_chosen : QString();
}

void CopyChooser::setAnswer(std::function<QString(CopyChooser&)> answer) {
    testAnswer() = std::move(answer);
}

// When the thread has ended, its calls to showRead() may still be queued on this object;
// delivering them by hand fills the rows without an event loop. With no copies there is no thread
// to wait for.
void CopyChooser::waitForFigures() {
    if (m_reader)
        m_reader->wait();
    QCoreApplication::sendPostedEvents(this);
}

void CopyChooser::fill() {
    for (const BackupCopies::Listed& c : m_copies) {
        auto* item = new QTreeWidgetItem({c.made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                          BackupCopies::kindText(c.kind),
                                          QStringLiteral("正在读取"), QString(), QString()});
        item->setData(Made, Qt::UserRole, c.path);
        item->setToolTip(Made, c.path);
        for (int col : {Entries, Total})
            item->setTextAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
        m_list->addTopLevelItem(item);
    }
    if (m_copies.isEmpty()) {
        auto* none = new QTreeWidgetItem({QStringLiteral("没有找到备份")});
        // Enabled but not selectable, and without a path in its data, so choose() finds nothing to
        // accept here.
        none->setFlags(Qt::ItemIsEnabled);
        m_list->addTopLevelItem(none);
        return;
    }
    m_list->setCurrentItem(m_list->topLevelItem(0));
    // Only what the thread is given: the paths and the keys the program knows.
    QStringList paths;
    for (const BackupCopies::Listed& c : m_copies)
        paths << c.path;
    const QList<QByteArray> keys{m_session.key(), m_session.settingKey()};
    const QByteArray settingKey = m_session.settingKey();
    m_reader = QThread::create([this, paths, keys, settingKey] {
        for (int i = 0; i < paths.size() && !m_stop; ++i) {
            const BackupCopies::Read r = BackupCopies::read(paths[i], keys, settingKey);
            // Widgets may be touched on the GUI thread only, so the result is copied into a call
            // queued to this object.
            QMetaObject::invokeMethod(
                this, [this, i, r] { showRead(i, r); }, Qt::QueuedConnection);
        }
    });
    m_reader->start(QThread::LowPriority);
}

void CopyChooser::showRead(int row, const BackupCopies::Read& read) {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    // Without a summary the figures become dashes and the last column gives the reason: the copy
    // is damaged, or a password has to be entered.
    if (!read.summary) {
        item->setText(Entries, kUnknown);
        item->setText(Total, kUnknown);
        item->setText(Password,
                      read.damaged ? QStringLiteral("已损坏") : QStringLiteral("需要输入密码"));
        return;
    }
    const CopySummary& s = *read.summary;
    item->setText(Entries, QString::number(s.entries));
    // The total can be missing although the summary is there; the cell then says it is out of
    // range, while the entry count still stands.
    item->setText(Total, s.totalCents ? Money::formatTotal(*s.totalCents) + QStringLiteral(" 元")
                                      : QStringLiteral("超出范围"));
    item->setText(Password, read.hasPassword ? QStringLiteral("有") : QStringLiteral("无"));
}

void CopyChooser::choose() {
    const QTreeWidgetItem* item = m_list->currentItem();
    // With no current row, or with the placeholder row, the path is empty and the dialog stays
    // open.
    const QString path = item ? item->data(Made, Qt::UserRole).toString() : QString();
    if (path.isEmpty())
        return;
    m_chosen = path;
    accept();
}

void CopyChooser::browse() {
    const QString path = chooseOpenFile(this, QStringLiteral("请选择备份文件"),
                                        QFileInfo(m_session.path()).absolutePath(),
                                        QStringLiteral("数据文件 (*.hdb);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    m_chosen = path;
    accept();
}
