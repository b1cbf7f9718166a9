#pragma once

#include "JournalEntry.h"
#include "Measure.h"

#include <QObject>
#include <QString>

class DataSession;
class EntryFields;
class JournalStore;
class QDialog;
class QLabel;
class QLineEdit;

// The quantity, unit and unit price of an entry: a row under the item in the entry
// dialogs, there when the shop records quantities. With a quantity and a price the amount
// is their product, exact to the cent: the amount box shows it ("= 160.00 元" under it)
// and takes no typing until one of them is taken away. The unit offered is the one the
// item had last.
class LineFields : public QObject {
    Q_OBJECT
public:
    // Makes room for the row in `f`'s frame and in `dialog` below it.
    LineFields(QDialog* dialog, EntryFields& f, JournalStore& journal);
    // The row, made when the shop records quantities; null when it does not, or when the
    // setting could not be read (said in a warning).
    static LineFields* ifRecorded(DataSession& session, QDialog* dialog, EntryFields& f,
                                  JournalStore& journal);

    // The line as typed: false, with a warning and the focus on the box, when the quantity
    // or the price is no number of its kind. All three empty give an empty line.
    bool read(QWidget* window, Measure::Line& line) const;
    // The amount the line comes to; none without both a quantity and a price.
    std::optional<qint64> amountCents() const;
    // Shows an entry's line.
    void show(const JournalEntry& e);
    // Empties the quantity and price for the next entry; the unit follows the item.
    void clear();

    QLineEdit* quantity;
    QLineEdit* unit;
    QLineEdit* price;

private:
    void update();
    void offerUnit();

    EntryFields& m_f;
    JournalStore& m_journal;
    QString m_offered; // the unit put in the box for the item, not typed
};
