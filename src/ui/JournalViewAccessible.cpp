/*
 * Describes a JournalView to assistive technology as a table whose cells are made on demand. The
 * factory gives Qt a JournalTable for each view; the table creates JournalCell objects through
 * cell() and keeps their ids in m_cells, so repeated requests return the same object. A cell
 * stores a position, not an entry, and reads its text, place and state from the view when asked.
 * Cells are therefore dropped whenever the table is told of a model change, and when the table is
 * destroyed.
 */
#include "JournalViewAccessible.h"

#include "JournalView.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPointer>

namespace {

class JournalTable;

// One cell, or (row -1) the caption of a column.
class JournalCell : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    JournalCell(JournalView* view, int row, int column)
        : m_view(view), m_row(row), m_column(column) {}

    // A cell may be asked about after its row, its model or the view is gone; the members that
    // read the model check this first. A caption's row of -1 passes the row test even in an empty
    // list.
    bool isValid() const override {
        return m_view && m_view->model() && m_row < m_view->model()->rowCount() &&
               m_column < m_view->model()->columnCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    // Asks Qt for the view's interface, which is the JournalTable made by the factory, so a cell
    // needs no pointer to its table.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name)
            return {};
        QAbstractItemModel* model = m_view->model();
        if (m_row < 0)
            return model->headerData(m_column, Qt::Horizontal).toString();
        const QModelIndex index = model->index(m_row, m_column);
        // The accessible text is preferred, with the display text for a model that supplies none.
        const QVariant accessible = index.data(Qt::AccessibleTextRole);
        return accessible.isValid() ? accessible.toString() : index.data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    // place() is relative to the widget that area() names, so both have to choose the same widget;
    // the result is in screen coordinates.
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = place();
        return QRect(area()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        return m_row < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        // The current row stays among the table's children when scrolled away, so a cell can be
        // valid and yet off screen.
        if (!area()->rect().intersects(place()))
            s.invisible = s.offscreen = true;
        if (m_row >= 0) {
            s.selectable = true;
            s.focusable = true;
            s.selected = isSelected();
            const QModelIndex current = m_view->currentIndex();
            s.focused =
                m_view->hasFocus() && current.row() == m_row && current.column() == m_column;
        }
        return s;
    }
    // The table cell interface is a second base class, so the pointer has to be converted by this
    // cast to point at the right part of the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override {
        return m_row >= 0 && isValid() &&
               m_view->selectionModel()->isSelected(m_view->model()->index(m_row, m_column));
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    // The widget the cell is drawn in (the header's for a caption), and its place there.
    QWidget* area() const {
        return m_row < 0 ? m_view->horizontalHeader()->viewport() : m_view->viewport();
    }
    QRect place() const {
        if (m_row >= 0)
            return m_view->visualRect(m_view->model()->index(m_row, m_column));
        const QHeaderView* header = m_view->horizontalHeader();
        return QRect(header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column),
                     header->height());
    }

    // QPointer becomes null when the view is destroyed, which isValid() and window() test for.
    QPointer<JournalView> m_view;
    int m_row, m_column;
};

class JournalTable : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit JournalTable(JournalView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~JournalTable() override { forgetCells(); }

    // The cast relies on the constructor, which accepts nothing but a JournalView.
    JournalView* view() const { return static_cast<JournalView*>(object()); }
    int columns() const { return view()->model() ? view()->model()->columnCount() : 0; }
    int rows() const { return view()->model() ? view()->model()->rowCount() : 0; }

    // Children are the caption row, then the rows on screen and the current row wherever
    // it is, each left to right. A screen reader's review of the window walks every child:
    // all the cells of a large journal would keep it busy for minutes. Every cell is still
    // reached through the table (cellAt), and each child knows its row.
    int childCount() const override { return (1 + shownRows().count()) * columns(); }
    QAccessibleInterface* child(int i) const override {
        const int c = columns();
        if (i < 0 || c == 0 || i >= childCount())
            return nullptr;
        const int r = i / c - 1;
        return cell(r < 0 ? -1 : shownRows().row(r), i % c);
    }
    // The inverse of child(): in the same example, column 2 of the current row gives (12 + 1) * 6
    // + 2 = 80. A cell got through cellAt() whose row is neither on screen nor current has no
    // number and gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const JournalCell*>(child);
        if (!cell)
            return -1;
        if (cell->rowIndex() < 0)
            return cell->columnIndex();
        const int r = shownRows().indexOf(cell->rowIndex());
        return r < 0 ? -1 : (r + 1) * columns() + cell->columnIndex();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint global(x, y);
        QHeaderView* header = view()->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(global);
        // The header is tested first. A point on it lies above the viewport, and in a scrolled
        // list indexAt() would match it to a row hidden above the top edge.
        if (header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader.x());
            return column >= 0 ? cell(-1, column) : nullptr;
        }
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(global));
        return index.isValid() ? cell(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? cell(current.row(), current.column()) : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Row -1 is refused here, so captions are reached as children or through
        // columnHeaderCells(), not as table rows.
        if (row < 0 || row >= rows() || column < 0 || column >= columns())
            return nullptr;
        return cell(row, column);
    }
    // Counts cells, not rows: one selected row of a six-column list gives 6.
    int selectedCellCount() const override {
        return int(view()->selectionModel()->selectedIndexes().size());
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes())
            cells << cell(index.row(), index.column());
        return cells;
    }
    QString columnDescription(int column) const override {
        return view()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override { return QString::number(row + 1); }
    // Selection goes by whole rows, so the table reports no column as selected and refuses
    // requests to select one.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return columns(); }
    int rowCount() const override { return rows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        QList<int> list;
        for (const QModelIndex& index : view()->selectionModel()->selectedRows())
            list << index.row();
        return list;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override {
        return view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override {
        if (row < 0 || row >= rows())
            return false;
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override {
        if (!isRowSelected(row))
            return false;
        // Clearing everything is enough to unselect this row, as the view allows a single selected
        // row. The current cell stays where it is.
        view()->selectionModel()->clearSelection();
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // After rows are inserted or removed, a kept cell could stand for a different entry, so all of
    // them are dropped and made again on request.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

    QAccessibleInterface* cell(int row, int column) const {
        // The row is raised by one so that a caption's -1 becomes 0. Row 2, column 4 has 3 in the
        // upper half and 4 in the lower; the caption of column 4 has 0 and 4.
        const quint64 key = (quint64(quint32(row + 1)) << 32) | quint32(column);
        if (const auto found = m_cells.constFind(key); found != m_cells.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto* made = new JournalCell(view(), row, column);
        // A cell has no QObject by which Qt could find it, so it is registered by hand. Qt's cache
        // then owns it until forgetCells() deletes it by its id.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // The rows among the children: a run on screen, then the current row when it is not.
    struct Shown {
        int first = 0, onScreen = 0, current = -1;
        int count() const { return onScreen + (current >= 0 ? 1 : 0); }
        int row(int r) const { return r < onScreen ? first + r : current; }
        // The inverse of row(). With first 30, onScreen 12 and current 5, row 33 is at 3 and row 5
        // at 12. The row must not be negative: -1 would match a current that is unset.
        int indexOf(int row) const {
            if (row >= first && row < first + onScreen)
                return row - first;
            return row == current ? onScreen : -1;
        }
    };
    Shown shownRows() const {
        Shown s;
        const int n = rows();
        const int height = view()->viewport()->height();
        if (n > 0 && height > 0) {
            const int top = view()->rowAt(0);
            const int bottom = view()->rowAt(height - 1);
            // When the list ends above the viewport's bottom edge, bottom is -1 and the last row
            // is used: 5 rows in a tall window give 4 - 0 + 1 = 5. A row partly visible at either
            // edge counts as on screen.
            if (top >= 0) {
                s.first = top;
                s.onScreen = (bottom >= 0 ? bottom : n - 1) - top + 1;
            }
        }
        // At this point s.current is still -1, so indexOf() looks at the run on screen alone, and
        // the current row is added only if it would otherwise be left out.
        const int current = view()->currentIndex().row();
        if (current >= 0 && s.indexOf(current) < 0)
            s.current = current;
        return s;
    }

    void forgetCells() {
        // Deleting by id destroys the cell and removes it from Qt's cache, so interface pointers
        // handed out before must not be used after this.
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    mutable QHash<quint64, QAccessible::Id> m_cells;
};

// Defined after JournalTable because it calls the table's cell(). Captions and cells that are no
// longer valid have no header cell.
QList<QAccessibleInterface*> JournalCell::columnHeaderCells() const {
    if (m_row < 0 || !isValid())
        return {};
    auto* table = dynamic_cast<JournalTable*>(parent());
    return table ? QList<QAccessibleInterface*>{table->cell(-1, m_column)}
                 : QList<QAccessibleInterface*>{};
}

// Qt offers each factory a class name and an object. Null for anything else lets Qt go on to other
// factories. The comparison is with the class name as text, so renaming JournalView means changing
// it here too.
QAccessibleInterface* journalFactory(const QString& classname, QObject* object) {
    if (classname == QLatin1String("JournalView"))
        if (auto* view = qobject_cast<JournalView*>(object))
            return new JournalTable(view);
    return nullptr;
}

} // namespace

// Each JournalView constructor calls this, but the initializer of a static local runs once, so the
// factory is installed with the first view.
void installJournalViewAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(journalFactory);
        return true;
    }();
    (void)installed;
}
