#pragma once

#include <QDateEdit>

// A date box with a calendar pop-up, "yyyy-MM-dd". It is one stop in the Tab order:
// Tab and Shift+Tab leave it at once, while the arrow keys and typing still move between
// year, month and day. F4 or Alt+Down opens the calendar, as in a drop-down list.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    DatePicker(QWidget* parent, const QString& name, QRect at);

    // Opens the calendar pop-up, as a click on the arrow does.
    void showCalendar();
    // Marks a day other than today (the program's clock), on screen and for a screen
    // reader: where a date is kept from one entry to the next, a past day stays in sight.
    void markOtherDays();

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Entered by Tab or Shift+Tab, the year is selected: digits typed then fill the date
    // from its start.
    void focusInEvent(QFocusEvent* event) override;

private:
    void showWhetherToday();
    bool m_markOtherDays = false;
};
