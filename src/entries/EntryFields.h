#pragma once

#include "EntryKind.h"
#include "Money.h"

#include <QDate>
#include <QRect>

class DatePicker;
class ItemNameStore;
class ItemPicker;
class QComboBox;
class QDateEdit;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QTextEdit;
class QWidget;

// The fields that the new entry and the edit dialogs share: date, item, amount and remark
// inside a frame, each dialog with its own positions.
struct EntryFields {
    struct Places {
        QRect frame, label0, date, label1, item, label2, amount, yuan, label3, remark;
    };

    EntryFields(QDialog* dialog, const Places& at, const char* remarkName);

    QFrame* frame;
    QLabel* label[5];
    DatePicker* date;
    QComboBox* item;
    ItemPicker* picker; // picks the item by typing
    QLineEdit* amount;
    QLabel* sum; // under the amount: what a sum typed there comes to
    QTextEdit* remark;

    // Shows under the amount box what a sum typed there comes to ("= 160.00 元"), as it is
    // typed; nothing for a plain amount or a sum that is no amount under `sign`'s rule.
    void showSums(Money::Sign sign);
    // A date after today is asked about once ("日期晚于今天，是否继续？", 否 the default);
    // false, with the focus on the date, when the user says no.
    bool confirmDate(QWidget* window);
    // A key the amount box cannot take: said under the box (where a sum shows what it
    // comes to) and to a screen reader, until the box's text changes.
    void refuseKey();

    // Makes room for a row of fields `heightTw` high where the amount is: the amount, the
    // remark and what lies under the frame in `dialog` go down. Returns the row's top, in
    // twips in the frame.
    int insertRow(QDialog* dialog, int heightTw);

    // Sets the item list and selects `current` (added at the end when it is not there).
    void setItems(const QStringList& names, const QString& current);

    // The item name typed, when it is not in `kind`'s list (and is not `kept`): asks
    // whether to add it there, and does. False when the user would rather change it, or
    // it could not be added; the item box has the focus then.
    bool confirmItemName(QWidget* window, ItemNameStore& names, EntryKind kind,
                         const QString& kept = QString());

private:
    QDate m_futureConfirmed; // the day after today the user said yes to
};

// The name typed in `box`, when `picker` does not list it (and it is not `kept`): asks
// `question` (with %1 the name) whether to add it to `names`' list of `kind`, and does.
// False when the user would rather change it, or it could not be added; the box has the
// focus then.
bool confirmListed(QWidget* window, QComboBox* box, ItemPicker* picker, ItemNameStore& names,
                   EntryKind kind, const QString& question, const QString& kept = QString());
