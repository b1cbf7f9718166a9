#pragma once

#include <QRect>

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
    QDateEdit* date;
    QComboBox* item;
    QLineEdit* amount;
    QTextEdit* remark;

    // Sets the item list and selects `current` (added at the end when it is not there).
    void setItems(const QStringList& names, const QString& current);
};
