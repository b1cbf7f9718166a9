// The journal list on its own: where rows are, how the keys and the mouse move through them,
// and what a screen reader finds in it.

#include "EntryKind.h"
#include "Journal.h"
#include "JournalModel.h"
#include "JournalView.h"

#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

namespace {
Journal journalOf(int entries) {
    Journal j;
    j.reserve(entries);
    for (int i = 0; i < entries; ++i)
        j.append(JournalEntry{i + 1, QStringLiteral("2026-12-01 08:00:00"), i % 2 ? kSell : kBuy,
                              QStringLiteral("物品%1").arg(i), QStringLiteral("%1.00").arg(i),
                              QString()});
    return j;
}

constexpr int kWidths[6] = {900, 2000, 1000, 1500, 1200, 1500};

struct ListFixture {
    JournalModel model;
    QWidget window;
    JournalView* view;
    explicit ListFixture(int entries) {
        model.setJournal(journalOf(entries));
        view = makeJournalView(&window, &model, kWidths);
        view->setGeometry(0, 0, 500, 300);
        window.resize(500, 300);
        window.show();
        view->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    int selectedRow() const {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }
    int rowsPerPage() const { return view->viewport()->height() / view->rowHeight(); }
    bool rowShown(int row) const {
        return view->viewport()->rect().contains(view->visualRect(model.index(row, 1)));
    }
};
} // namespace

class TestJournalView : public QObject {
    Q_OBJECT
private slots:
    // Wherever the list is scrolled, a point inside a row's cell finds that cell again.
    void rowsAreFoundWhereTheyAreDrawn() {
        ListFixture f(100000);
        for (int scroll : {0, 7, 12345, f.view->verticalScrollBar()->maximum()}) {
            f.view->verticalScrollBar()->setValue(scroll);
            const int first = f.view->rowAt(0);
            QVERIFY(first >= 0);
            for (int row : {first, first + 1, first + f.rowsPerPage() - 1}) {
                for (int column : {0, 3, 5}) {
                    const QModelIndex index = f.model.index(row, column);
                    QCOMPARE(f.view->indexAt(f.view->visualRect(index).center()), index);
                }
            }
        }
        // Scrolled right down, the last row shows whole and so does the top one.
        QVERIFY(f.view->viewport()->height() % f.view->rowHeight() != 0); // a part row fits
        const QRect last = f.view->visualRect(f.model.index(99999, 0));
        QVERIFY(last.bottom() <= f.view->viewport()->height() - 1);
        QVERIFY(last.bottom() > f.view->viewport()->height() - 1 - f.view->rowHeight());
        QCOMPARE(f.view->visualRect(f.model.index(f.view->rowAt(0), 0)).top(), 0);
        QVERIFY(!f.view->indexAt(QPoint(5, last.bottom() + 1)).isValid());
    }

    void keysMoveTheSelectedRow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: the last row; -2: one page on
        QTest::newRow("Down") << int(Qt::Key_Down) << 5 << 6;
        QTest::newRow("Up") << int(Qt::Key_Up) << 5 << 4;
        QTest::newRow("Up at the top") << int(Qt::Key_Up) << 0 << 0;
        QTest::newRow("Down at the end") << int(Qt::Key_Down) << 9999 << 9999;
        QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 5 << -2;
        QTest::newRow("End") << int(Qt::Key_End) << 5 << -1;
        QTest::newRow("Home") << int(Qt::Key_Home) << 5000 << 0;
        QTest::newRow("PageUp at the top") << int(Qt::Key_PageUp) << 3 << 0;
    }
    void keysMoveTheSelectedRow() {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        ListFixture f(10000);
        f.view->selectRow(from);
        QTest::keyClick(f.view, Qt::Key(key));
        const int expected = to == -1 ? 9999 : to == -2 ? from + f.rowsPerPage() : to;
        QCOMPARE(f.selectedRow(), expected);
        QCOMPARE(f.view->currentIndex().row(), expected);
        QVERIFY(f.rowShown(expected));
        // Whole rows show: the top one is not half under the captions.
        QCOMPARE(f.view->verticalScrollBar()->value() % f.view->rowHeight(), 0);
    }

    // A click selects the whole row.
    void clicksSelectWholeRows() {
        ListFixture f(3);
        const QRect cell = f.view->visualRect(f.model.index(1, 4));
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(f.selectedRow(), 1);
        QCOMPARE(f.view->selectionModel()->selectedIndexes().size(), 6);
    }

    // Taking rows out at the end while scrolled to the bottom keeps the last row in view,
    // and the rows after one taken out move up under the same numbers the list shows.
    void removingRowsKeepsTheListInRange() {
        ListFixture f(2000);
        QTest::keyClick(f.view, Qt::Key_End);
        for (int i = 0; i < 50; ++i)
            f.model.remove(int(f.model.rowCount()) - 1);
        QCoreApplication::processEvents();
        QCOMPARE(f.view->verticalScrollBar()->maximum(),
                 (1950 - f.rowsPerPage()) * f.view->rowHeight());
        QVERIFY(f.rowShown(1949));
        f.model.remove(10);
        QCOMPARE(f.model.index(10, JournalModel::ColNumber).data().toString(),
                 QStringLiteral("11"));
        QCOMPARE(f.model.index(10, JournalModel::ColItem).data().toString(),
                 QStringLiteral("物品11"));
    }

    // A screen reader sees a table of every row and column, each cell with its text, and
    // the header's captions as the columns' names. Its children are the captions, the rows
    // on screen and the current row: a review of the window walks those alone.
    void aScreenReaderSeesATable() {
        ListFixture f(1000);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.view);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::Table);
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 1000);
        QCOMPARE(table->columnCount(), 6);
        QCOMPARE(table->columnDescription(JournalModel::ColAmount), QStringLiteral("买卖金额"));
        QAccessibleInterface* cell = table->cellAt(998, JournalModel::ColItem);
        QVERIFY(cell);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("物品998"));
        QCOMPARE(list->indexOfChild(cell), -1); // not on screen
        QCOMPARE(cell->parent(), list);
        const int onScreen = f.view->viewport()->height() / f.view->rowHeight() + 1;
        QVERIFY(list->childCount() <= (1 + onScreen) * 6);
        QVERIFY(list->childCount() >= 6 * 2);
        for (int i = 0; i < list->childCount(); ++i)
            QCOMPARE(list->indexOfChild(list->child(i)), i);
        QCOMPARE(list->child(6)->tableCellInterface()->rowIndex(), 0);
        // Each cell names its column's caption, as the first row of children does.
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        QVERIFY(place);
        QCOMPARE(place->rowIndex(), 998);
        QCOMPARE(place->columnHeaderCells().size(), 1);
        QCOMPARE(place->columnHeaderCells().first()->text(QAccessible::Name),
                 QStringLiteral("物品名称"));
        QCOMPARE(list->child(JournalModel::ColItem)->role(), QAccessible::ColumnHeader);
        QVERIFY(cell->state().invisible); // not scrolled into view yet
        // The point at a cell's middle finds the cell.
        const QRect first = table->cellAt(0, 1)->rect();
        QCOMPARE(list->childAt(first.center().x(), first.center().y()), table->cellAt(0, 1));

        f.view->selectRow(998);
        QVERIFY(table->isRowSelected(998));
        QVERIFY(cell->state().selected);
        QVERIFY(!cell->state().invisible); // scrolled into view
        QCOMPARE(list->child(list->indexOfChild(cell)), cell);
        // Scrolled away from the current row, the list still offers it after those shown.
        f.view->scrollToTop();
        QCOMPARE(list->child(6)->tableCellInterface()->rowIndex(), 0);
        QCOMPARE(list->indexOfChild(cell), list->childCount() - 6 + JournalModel::ColItem);
        QVERIFY(cell->state().focused ==
                (f.view->currentIndex().column() == JournalModel::ColItem));
        QCOMPARE(table->selectedRows(), QList<int>{998});
        f.model.remove(0);
        QCOMPARE(table->rowCount(), 999);
        QCOMPARE(table->cellAt(997, JournalModel::ColItem)->text(QAccessible::Name),
                 QStringLiteral("物品998"));
    }
};

QTEST_MAIN(TestJournalView)
#include "tst_journalview.moc"
