#pragma once

#include <QObject>
#include <QStringList>

class QComboBox;
class QCompleter;
class QStringListModel;

// Makes an item box pick its name by typing: what is typed narrows the names (ItemSearch:
// prefix, substring, pinyin initials) in a list under the box, the best one highlighted.
// Down and Up move through the list; Enter or Tab takes the highlighted name, Esc closes
// the list and keeps what was typed. F4 still drops the whole list.
class ItemPicker : public QObject {
    Q_OBJECT
public:
    explicit ItemPicker(QComboBox* box);

    // The names to pick from; the box shows them in this order.
    void setNames(const QStringList& names);
    // Adds one name at the end of the list.
    void addName(const QString& name);
    // Whether `name` (trimmed) is one of the names.
    bool isListed(const QString& name) const;
    // Whether the text is Latin letters that find a listed name (its pinyin initials, as
    // a user types them): more likely a suggestion missed than a new name.
    bool looksLikeInitials(const QString& text) const;
    // The names suggested for what was typed last; empty when the list is closed.
    QStringList suggestions() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void suggest(const QString& typed);
    void take(const QString& name);

    QComboBox* m_box;
    QCompleter* m_completer;
    QStringListModel* m_model;
    QStringList m_names;
};
