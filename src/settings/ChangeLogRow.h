#pragma once

#include "ChangeLog.h"

#include <QWidget>

class DatePicker;
class QLabel;
class QPushButton;

// The settings window's lines on the change log: how much it holds (and the bin), and a
// button that forgets the records older than a chosen day, after a question.
class ChangeLogRow : public QWidget {
    Q_OBJECT
public:
    ChangeLogRow(DataSession& session, QWidget* parent, QRect at);

    // Reads the log's size again.
    void refresh();
    // The controls in Tab order.
    QList<QWidget*> tabOrder() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearOld();

    ChangeLog m_changes;
    QLabel* m_size;
    DatePicker* m_day;
    QPushButton* m_clear;
};
