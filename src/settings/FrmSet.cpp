#include "FrmSet.h"

#include "Announce.h"
#include "DataPage.h"
#include "DialogSetup.h"
#include "KeyPreview.h"
#include "NamesPage.h"
#include "PasswordPage.h"
#include "Twips.h"

#include <QKeyEvent>
#include <QTabWidget>

FrmSet::FrmSet(DataSession& session, BackupSchedule& backups, QWidget* parent) : QDialog(parent) {
    // Esc closes it from every page, as the pages' 取消 buttons do.
    setUpDialog(this, "FrmSet", QStringLiteral("软件设置"), 5865, 7095, EscapeCloses::Yes);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tbsOptions"));
    m_tabs->setAccessibleName(QStringLiteral("设置选项"));
    m_tabs->setGeometry(twRect(180, 180, 5475, 6795));
    for (const char16_t* caption : {u"修改密码", u"基本信息", u"数据库操作"})
        m_tabs->addTab(new QWidget, QString::fromUtf16(caption));

    m_password = new PasswordPage(session, backups, this);
    m_names = new NamesPage(session, this);
    m_data = new DataPage(session, backups, this);
    for (int i = 0; i < 3; ++i) {
        QFrame* p = qobject_cast<QFrame*>(page(i));
        p->setObjectName(QStringLiteral("Picoptions_%1").arg(i));
        p->setFrameShape(QFrame::Box);
        p->setGeometry(twRect(360, 540, 5175, 6255));
        p->setAutoFillBackground(true);
    }
    connect(m_password, &PasswordPage::closeRequested, this, &QDialog::reject);
    connect(m_data, &DataPage::closeRequested, this, &QDialog::reject);
    connect(m_data, &DataPage::journalChanged, this, &FrmSet::journalChanged);
    connect(m_data, &DataPage::journalWiped, this, [this] {
        m_names->clear();
        emit journalWiped();
    });

    connect(m_tabs, &QTabWidget::currentChanged, this, &FrmSet::switchPage);
    // Only the selected page is live from the start: hidden controls take no Tab stop and
    // no screen reader finds them.
    switchPage(m_tabs->currentIndex());
    // Ctrl+Tab moves to the next tab from anywhere in the window; Ctrl+Shift+Tab does nothing.
    new KeyPreview(this, [this](QKeyEvent* key) {
        const bool ctrlOnly = key->modifiers() == Qt::ControlModifier;
        if (key->key() == Qt::Key_Tab && ctrlOnly) {
            m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count());
            sayPage(); // the focus stays where it was: nothing else tells of the new page
            return true;
        }
        return key->key() == Qt::Key_Backtab && (key->modifiers() & Qt::ControlModifier);
    });

    setTabOrder(m_tabs, m_password->firstControl());
    m_tabs->setFocus();
    m_names->refill();
    m_data->load();
}

void FrmSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    sayPage();
}

void FrmSet::sayPage() {
    announce(QStringLiteral("%1 页").arg(m_tabs->tabText(m_tabs->currentIndex())), this);
}

// Takes 0 to 2 only; the index is not checked.
QWidget* FrmSet::page(int index) const {
    QWidget* const pages[] = {m_password, m_names, m_data};
    return pages[index];
}

void FrmSet::switchPage(int index) {
    for (int i = 0; i < 3; ++i) {
        page(i)->setVisible(i == index);
        page(i)->setEnabled(i == index);
    }
}

// The tab is changed first, because the page must be visible and enabled before showNames can set
// the focus on it.
void FrmSet::showItemNames(EntryKind kind) {
    m_tabs->setCurrentIndex(1);
    m_names->showNames(kind);
}
