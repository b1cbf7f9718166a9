#pragma once

#include <QMenu>

class QAbstractItemView;
class QKeyEvent;

// The pop-up menu of the main window's list, whose commands also answer their keys in the
// whole window: edit and delete the selected entry, undo and redo the last change, the
// history of the selected entry, the recycle bin.
class JournalMenu : public QMenu {
    Q_OBJECT
public:
    explicit JournalMenu(QWidget* window);

    QAction* edit() const { return m_edit; }
    QAction* remove() const { return m_remove; }
    QAction* undo() const { return m_undo; }
    QAction* redo() const { return m_redo; }
    QAction* history() const { return m_history; }
    QAction* bin() const { return m_bin; }
    // Shown only when the shop records credit.
    QAction* owed() const { return m_owed; }
    QAction* dayClose() const { return m_close; }
    QAction* importBill() const { return m_import; }
    QAction* guide() const { return m_guide; }

    // What undo and redo would do, in their items' tool tips; an empty text disables the
    // item while the menu is open. Their keys always answer, and say when there is nothing.
    void setPending(const QString& undo, const QString& redo);

    // Makes the list's keys and clicks reach the menu: Enter edits the selected row,
    // Delete deletes it, the Menu key and Shift+F10 open the menu at it (with no row
    // selected these keys do nothing); a right click opens the menu, a double click edits.
    void attach(QAbstractItemView* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The menu is about to open: the owner says what undo and redo would do.
    void opening();

private:
    bool listKey(QKeyEvent* key);

    QAbstractItemView* m_list = nullptr;
    QWidget* m_rows = nullptr; // the list's viewport, where its rows are clicked
    QAction* m_edit;
    QAction* m_remove;
    QAction* m_undo;
    QAction* m_redo;
    QAction* m_history;
    QAction* m_bin;
    QAction* m_owed;
    QAction* m_close;
    QAction* m_import;
    QAction* m_guide;
};
