#pragma once

#include "CloseSlip.h"
#include "CloseStore.h"
#include "DayClose.h"
#include "Journal.h"

#include <QDialog>

class DatePicker;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// 日结: a day's count of entries, what was bought and sold, the net, the credit figures
// when credit is recorded, the totals by item; the cash the drawer should hold against the
// cash counted. 结账 saves the close; a day closed shows what was saved, until it is
// opened again. The close prints on A4 or on a receipt roll.
class FrmClose : public QDialog {
    Q_OBJECT
public:
    FrmClose(DataSession& session, const Journal& journal, const QDate& day, QWidget* parent);

    // Shows the day anew, as the file and the journal hold it now.
    void showDay(const QDate& day);

signals:
    // A close was saved or opened again.
    void closeChanged(const QDate& day);

private:
    // The close as the window shows it: the saved one of a day closed, else the day's
    // figures now with the cash typed.
    DayClose::Close shown() const;
    // Reads the cash typed; false (and the user told) when it is no amount.
    bool readCash(DayClose::Close& c);
    void showCash();
    void save();
    void reopen();
    void openMonth();
    void print();
    void savePdf();
    CloseSlip::Content content() const;
    CloseSlip::Paper paper() const;

    DataSession& m_session;
    CloseStore m_closes;
    const Journal& m_journal;
    bool m_credit = false;
    DayClose::Figures m_figures;
    std::optional<DayClose::Close> m_saved;
    DatePicker* m_day;
    QLabel* m_state;
    QTreeWidget* m_lvFigures;
    QTreeWidget* m_lvItems;
    QLineEdit* m_opening;
    QLineEdit* m_counted;
    QLineEdit* m_note;
    QLabel* m_expected;
    QLabel* m_difference;
    QComboBox* m_paper;
    QPushButton* m_close;
    QPushButton* m_reopen;
};
