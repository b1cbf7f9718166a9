#include "ItemPicker.h"

#include "Controls.h"
#include "ItemSearch.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include <algorithm>

ItemPicker::ItemPicker(QComboBox* box)
    : QObject(box), m_box(box), m_model(new QStringListModel(this)) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The box's own completer completes prefixes alone; this one is told what to show.
    box->setCompleter(nullptr);
    m_completer = new QCompleter(m_model, this);
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // Down past the last suggestion (the only one, often) keeps it, instead of leaving
    // none highlighted and Tab then taking the typed letters.
    m_completer->setWrapAround(false);
    // The box has the focus and hands typed keys to its line, as with its own completer.
    m_completer->setWidget(box);
    m_completer->popup()->setObjectName(QStringLiteral("LstSuggest"));
    m_completer->popup()->setAccessibleName(QStringLiteral("物品名称建议"));
    // Seen before the completer's own filter, which lets Tab move on without taking.
    m_completer->popup()->installEventFilter(this);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            &ItemPicker::take);
    // Typing, pasting and an input method's text all arrive here; picking a name does not.
    connect(box->lineEdit(), &QLineEdit::textEdited, this, &ItemPicker::suggest);
}

void ItemPicker::setNames(const QStringList& names) {
    m_names = names;
    m_box->clear();
    m_box->addItems(names);
}

void ItemPicker::addName(const QString& name) {
    m_names.append(name);
    m_box->addItem(name);
}

bool ItemPicker::isListed(const QString& name) const {
    return m_names.contains(name.trimmed());
}

bool ItemPicker::looksLikeInitials(const QString& text) const {
    const QString t = text.trimmed();
    const bool letters = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
        return c.isLetter() && c.unicode() < 128;
    });
    return letters && !ItemSearch::match(m_names, t).isEmpty();
}

QStringList ItemPicker::suggestions() const {
    return m_completer->popup()->isVisible() ? m_model->stringList() : QStringList();
}

void ItemPicker::suggest(const QString& typed) {
    const QStringList found =
        typed.trimmed().isEmpty() ? QStringList() : ItemSearch::match(m_names, typed);
    if (found.isEmpty() || (found.size() == 1 && found.front() == typed.trimmed())) {
        m_completer->popup()->hide();
        return;
    }
    m_model->setStringList(found);
    m_completer->complete(); // under the box, as wide
    // The best one is highlighted, so Enter or Tab takes it and a screen reader says it.
    m_completer->popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
}

void ItemPicker::take(const QString& name) {
    const int at = m_box->findText(name, Qt::MatchExactly);
    if (at >= 0)
        m_box->setCurrentIndex(at);
    else
        m_box->setEditText(name);
}

bool ItemPicker::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* popup = m_completer->popup();
    if (watched == popup && event->type() == QEvent::KeyPress && popup->isVisible()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex at = popup->currentIndex();
        const int last = popup->model() ? popup->model()->rowCount() - 1 : -1;
        // At either end the key stays where it is: the reader hears the suggestion again.
        if (at.isValid() && ((key->key() == Qt::Key_Down && at.row() == last) ||
                             (key->key() == Qt::Key_Up && at.row() == 0))) {
            QMetaObject::invokeMethod(
                popup, [popup] { announceCurrentItem(popup); }, Qt::QueuedConnection);
        }
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            const QModelIndex current = popup->currentIndex();
            popup->hide();
            if (current.isValid())
                take(current.data().toString());
            // The completer then passes Tab on to the box, and the focus moves on.
        }
    }
    return QObject::eventFilter(watched, event);
}
