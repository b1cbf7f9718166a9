#include "JournalMenu.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// Adds an item to the menu and names it. An item with keys is also added to the menu's parent
// widget, so the menu needs a parent then.
QAction* item(QMenu* menu, const char* name, const QString& text,
              const QList<QKeySequence>& keys = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // The keys work in the window, whether the menu is open or not.
        menu->parentWidget()->addAction(a);
    }
    return a;
}
} // namespace

JournalMenu::JournalMenu(QWidget* window) : QMenu(QStringLiteral("Main"), window) {
    setObjectName(QStringLiteral("Mnumain"));
    // The list's own keys, Enter and Delete, are shown beside the commands they give (after
    // a tab, where a menu shows a key); the list takes them itself.
    m_edit = item(this, "MnuXg", QStringLiteral("修改数据(&A)\tEnter"));
    addSeparator()->setObjectName(QStringLiteral("MnuLine1"));
    m_remove = item(this, "MnuDel", QStringLiteral("删除数据(&D)\tDelete"));
    addSeparator()->setObjectName(QStringLiteral("MnuLine2"));
    m_undo = item(this, "MnuUndo", QStringLiteral("撤销(&U)"), {QKeySequence::Undo});
    m_redo =
        item(this, "MnuRedo", QStringLiteral("重做(&R)"),
             {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addSeparator()->setObjectName(QStringLiteral("MnuLine3"));
    // Not to be read as 修改数据, one line above.
    m_history = item(this, "MnuHistory", QStringLiteral("查看修改历史(&H)"),
                     {QKeySequence(Qt::CTRL | Qt::Key_H)});
    m_bin =
        item(this, "MnuBin", QStringLiteral("回收站(&B)"), {QKeySequence(Qt::CTRL | Qt::Key_B)});
    // A hidden item answers no key either.
    m_owed =
        item(this, "MnuOwed", QStringLiteral("应收应付(&Y)"), {QKeySequence(Qt::CTRL | Qt::Key_K)});
    m_owed->setVisible(false);
    // Shown only when the shop closes its days.
    m_close =
        item(this, "MnuClose", QStringLiteral("日结(&J)"), {QKeySequence(Qt::CTRL | Qt::Key_J)});
    m_close->setVisible(false);
    // Shown only when the shop imports its payment bills.
    m_import = item(this, "MnuImport", QStringLiteral("导入账单(&I)..."));
    m_import->setVisible(false);
    addSeparator()->setObjectName(QStringLiteral("MnuLine4"));
    // The window's key G opens it too; shown here, where a menu shows a key.
    m_guide = item(this, "MnuGuide", QStringLiteral("使用说明(&G)\tG"));
    setToolTipsVisible(true);
    connect(this, &QMenu::aboutToShow, this, &JournalMenu::opening);
    // Closed, the keys answer again whatever the menu showed.
    connect(this, &QMenu::aboutToHide, this, [this] {
        m_undo->setEnabled(true);
        m_redo->setEnabled(true);
    });
}

// Meant for the moment of opening. A disabled action ignores its shortcut too, so an item disabled
// here answers its key again only after the menu has closed.
void JournalMenu::setPending(const QString& undo, const QString& redo) {
    m_undo->setEnabled(!undo.isEmpty());
    m_redo->setEnabled(!redo.isEmpty());
    m_undo->setToolTip(undo.isEmpty() ? QStringLiteral("没有可撤销的操作") : undo);
    m_redo->setToolTip(redo.isEmpty() ? QStringLiteral("没有可重做的操作") : redo);
}

void JournalMenu::attach(QAbstractItemView* list) {
    m_list = list;
    m_rows = list->viewport();
    // Two filters are needed: key presses go to the list itself, mouse events to its viewport.
    list->installEventFilter(this);
    m_rows->installEventFilter(this);
}

// Returns true when the key is used up and must not reach the list. That includes the menu's own
// keys with no row selected; other keys return false and work in the list as usual.
bool JournalMenu::listKey(QKeyEvent* key) {
    const bool menuKey = key->key() == Qt::Key_Menu ||
                         (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    QAction* command = nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        command = m_edit;
    else if (key->key() == Qt::Key_Delete)
        command = m_remove;
    else if (!menuKey)
        return false;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return true;
    if (command) {
        // The command runs once the key has been delivered.
        QMetaObject::invokeMethod(command, &QAction::trigger, Qt::QueuedConnection);
        return true;
    }
    // The row's rectangle is in viewport coordinates, so the viewport, not the list, has to map it
    // to the screen. popup() returns at once, which lets the loop below set the active item.
    const QRect row = m_list->visualRect(rows.first());
    popup(m_list->viewport()->mapToGlobal(row.center()));
    // Opened by a key, it starts on its first command, as menus do.
    for (QAction* a : actions())
        if (a->isEnabled() && !a->isSeparator()) {
            setActiveAction(a);
            break;
        }
    return true;
}

bool JournalMenu::eventFilter(QObject* watched, QEvent* event) {
    if (!m_list)
        return QMenu::eventFilter(watched, event);
    // Only the pointers are compared: the list may be on its way out (its events still
    // come here while it is destroyed).
    const bool onRows = watched == m_rows;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_list && listKey(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        // popup() does not wait for a choice, and the press is then passed on, so the list still
        // handles the click itself.
        if (onRows && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseButtonDblClick:
        // Triggered even where no row was hit; the command behind the action checks the selection.
        if (onRows && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_edit->trigger();
        break;
    default:
        break;
    }
    return QMenu::eventFilter(watched, event);
}
