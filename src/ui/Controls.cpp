/*
 * Builds widgets at fixed rectangles and adds keyboard, mouse and screen-reader behaviour from
 * outside, through event filters instead of subclasses. Each filter is a child of the box or list
 * it serves, so Qt deletes it together with that widget. For a list, focus brought by the keyboard
 * first selects a row if none is selected; then, whatever brought the focus, the current cell is
 * announced from the event loop.
 */
#include "Controls.h"

#include "Panel.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, QRect at) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    // Inside a QDialog a push button is auto-default from the start, so Enter would press it.
    b->setAutoDefault(false);
    return b;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QRect at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}

QRadioButton* makeOption(QWidget* parent, const QString& name, const QString& text, QRect at) {
    auto* o = new QRadioButton(text, parent);
    o->setObjectName(name);
    o->setGeometry(at);
    return o;
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, QRect at, bool password) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setGeometry(at);
    if (password)
        maskAsPassword(t);
    return t;
}

void maskAsPassword(QLineEdit* box) {
    box->setEchoMode(QLineEdit::Password);
    // Each typed character shows as "*", whatever the style would draw.
    box->setStyleSheet(box->styleSheet() +
                       QStringLiteral(" QLineEdit { lineedit-password-character: 42; }"));
}

QFrame* makeLine(QWidget* parent, const QString& name, QRect at, const QColor& color) {
    auto* l = new Decoration(parent);
    l->setObjectName(name);
    l->setGeometry(at);
    // A child widget does not fill its background by default; without this the Window colour set
    // below would not be painted.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, color);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

namespace {
class EnterMovesOn : public QObject {
public:
    EnterMovesOn(QLineEdit* box, std::function<void()> action)
        : QObject(box), m_box(box), m_action(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Posted rather than sent, so the Tab normally arrives after m_action has
                // returned; an action that runs its own event loop, such as a modal dialog, lets
                // it through sooner. The queue takes ownership of the event.
                QCoreApplication::postEvent(
                    m_box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
                m_action();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_box;
    std::function<void()> m_action;
};
} // namespace

namespace {
class SelectsOnKeyboardFocus : public QObject {
public:
    explicit SelectsOnKeyboardFocus(QAbstractItemView* list) : QObject(list), m_list(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
            QAbstractItemModel* model = m_list->model();
            // Focus from a click or a window switch selects nothing here, and a selection already
            // made is kept.
            if ((r == Qt::TabFocusReason || r == Qt::BacktabFocusReason ||
                 r == Qt::ShortcutFocusReason) &&
                model && model->rowCount(m_list->rootIndex()) > 0 &&
                !m_list->selectionModel()->hasSelection()) {
                // An item can be current without being selected; its row comes first, and row 0
                // only when there is no current item.
                const QModelIndex current = m_list->currentIndex();
                m_list->selectionModel()->setCurrentIndex(
                    current.isValid() ? current : model->index(0, 0, m_list->rootIndex()),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            announceCurrentItemSoon(m_list);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_list;
};
} // namespace

namespace {
// Must sit on the viewport: an item view gets its mouse events there, and indexAt expects viewport
// coordinates.
class BlankDoubleClick : public QObject {
public:
    BlankDoubleClick(QAbstractItemView* list, std::function<void()> action)
        : QObject(list), m_list(list), m_action(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick &&
            !m_list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
            m_action();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* m_list;
    std::function<void()> m_action;
};
} // namespace

void announceCurrentItem(QAbstractItemView* list) {
    const QModelIndex current = list->currentIndex();
    if (!screenReaderListens() || !current.isValid())
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface* cell = cells ? cells->cellAt(current.row(), current.column()) : nullptr;
    if (cell) {
        QAccessibleEvent focus(list, QAccessible::Focus);
        // The event names the list as its object and the cell by child number, which the table
        // must supply because headers may count as children too.
        focus.setChild(table->indexOfChild(cell));
        tellScreenReader(&focus);
    }
}

void announceCurrentItemSoon(QAbstractItemView* list) {
    // The list is the context object, so the call is dropped if the list is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        list,
        [list] {
            // The focus may have moved on meanwhile; announcing then would take the reader back to
            // a list the user has left.
            if (list->hasFocus())
                announceCurrentItem(list);
        },
        Qt::QueuedConnection);
}

void onBlankDoubleClick(QAbstractItemView* list, std::function<void()> action) {
    list->viewport()->installEventFilter(new BlankDoubleClick(list, std::move(action)));
}

void selectOnKeyboardFocus(QAbstractItemView* list) {
    list->installEventFilter(new SelectsOnKeyboardFocus(list));
}

void onEnterMoveOn(QLineEdit* box, std::function<void()> action) {
    box->installEventFilter(new EnterMovesOn(box, std::move(action)));
}

void centreOnScreen(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // For an available area of 1920 by 1040 at the origin and a window of 800 by 600, the top
        // left corner comes to (560, 220).
        QRect r(QPoint(), window->size());
        r.moveCenter(screen->availableGeometry().center());
        window->move(r.topLeft());
    }
}
