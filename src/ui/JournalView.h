#pragma once

#include <QAbstractItemView>

class JournalModel;
class QHeaderView;

// A journal list: rows of one height under a header of columns, whole rows selected, no
// editing. Rows are placed by arithmetic alone and no state is kept per row, so taking one
// out of a million-row list costs what it costs in a short one. (A table view keeps a
// header section per row and walks all of them on every removal.)
class JournalView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit JournalView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QHeaderView* horizontalHeader() const { return m_header; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);
    // Gives `column` what the other columns leave of the list's width, less the room of a
    // vertical scroll bar, so that no horizontal one is needed; never less than `minimum`.
    void fillWidthWith(int column, int minimum);
    int rowHeight() const { return m_rowHeight; }
    // Makes the row current and selects it.
    void selectRow(int row);
    // The row at a height in the viewport, or -1 below the last row.
    int rowAt(int y) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;
    // A change of many rows (the numbers after a delete near the top of 10^6) is painted,
    // and told to a screen reader, for the rows on screen only: Qt unites a rectangle per
    // index of the range, a million of them.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int rows() const;
    // Tells a screen reader the focus is on the current cell.
    // How many whole rows the list's height holds (one at least).
    int wholeRowsShown() const;
    // A row's top edge in the viewport, kept within int however far off screen it lies.
    int rowTop(int row) const;
    void contentsChanged();

    QHeaderView* m_header;
    int m_rowHeight;
    bool m_inGeometry = false;
    QMetaObject::Connection m_rowsRemoved;
};

// A journal list as both the main and the query window show it: left-aligned columns of
// the given widths in twips.
// Shows or hides the columns of quantities in `view` of `model`, each at its width.
void showMeasureColumns(JournalView* view, JournalModel* model, bool shown);

JournalView* makeJournalView(QWidget* parent, JournalModel* model, const int (&widthsTw)[6]);
