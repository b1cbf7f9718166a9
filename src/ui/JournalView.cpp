/*
 * Paints and navigates a list whose rows share one height, so a row's place follows from its
 * number, that height and the vertical scroll value, while a QHeaderView holds the order, width
 * and hiding of columns. Added or removed rows and resized or moved columns lead to
 * updateGeometries(), which sets the scroll bar ranges in pixels. Painting, hit testing and
 * scrolling read the bar values back through rowTop(), rowAt() and the header's offset, so that
 * offset must follow the horizontal bar. Two free functions at the end build such a list for a
 * JournalModel and size its columns.
 */
#include "JournalView.h"

#include "Controls.h"
#include "JournalModel.h"
#include "JournalViewAccessible.h"
#include "Twips.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <climits>

// The row height is taken from the font here: a text height of 16 gives rows of 20 pixels.
JournalView::JournalView(QWidget* parent)
    : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this)),
      m_rowHeight(fontMetrics().height() + 4) {
    installJournalViewAccessibility();
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    // The last column reaches the list's right edge: the caption row never stops short of it.
    m_header->setStretchLastSection(true);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setFocusPolicy(Qt::NoFocus);
    // Section sizes and order decide both the horizontal range and where cells are painted, so a
    // change of either refreshes the two together.
    connect(m_header, &QHeaderView::sectionResized, this, &JournalView::contentsChanged);
    connect(m_header, &QHeaderView::sectionMoved, this, &JournalView::contentsChanged);
    connect(m_header, &QHeaderView::geometriesChanged, this, &JournalView::updateGeometries);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    // The row arithmetic relies on this mode: bar values are offsets in pixels, not row numbers.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    // One stop in the window's Tab order; the arrow keys move within the list.
    setTabKeyNavigation(false);
}

void JournalView::setModel(QAbstractItemModel* model) {
    // Cutting the stored connection keeps rows removed from a former model from refreshing this
    // view.
    if (this->model())
        disconnect(m_rowsRemoved);
    QAbstractItemView::setModel(model);
    // The header needs the model before contentsChanged() runs, as its total length sets the
    // horizontal range.
    m_header->setModel(model);
    if (model)
        m_rowsRemoved =
            connect(model, &QAbstractItemModel::rowsRemoved, this, &JournalView::contentsChanged);
    contentsChanged();
}

// A viewport of 105 pixels with rows of 20 holds 5 whole rows; the 5 pixels left over do not
// count. The minimum of one covers a viewport lower than a single row.
int JournalView::wholeRowsShown() const {
    return std::max(1, viewport()->height() / m_rowHeight);
}

// Without a model the count is 0, so callers can treat that case as an empty list.
int JournalView::rows() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int JournalView::columnWidth(int column) const {
    return m_header->sectionSize(column);
}

void JournalView::setColumnWidth(int column, int width) {
    m_header->resizeSection(column, width);
}

void JournalView::fillWidthWith(int column, int minimum) {
    int others = 0;
    for (int c = 0; c < m_header->count(); ++c)
        if (c != column && !m_header->isSectionHidden(c))
            others += m_header->sectionSize(c);
    // The scroll bar's room is taken off whether or not the bar is showing, so the result does not
    // depend on it. A width of 800 with a frame of 1 and a bar of 17 leaves 781; if the others
    // take 600, the column gets 181, or `minimum` if that is more.
    const int room = width() - 2 * frameWidth() -
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    setColumnWidth(column, std::max(minimum, room - others));
}

void JournalView::selectRow(int row) {
    if (row < 0 || row >= rows())
        return;
    const QModelIndex index = model()->index(row, 0, rootIndex());
    // One call moves the current index and replaces the selection, so the two end on the same row.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

int JournalView::rowAt(int y) const {
    // Added in 64 bits, as the offset may lie close to INT_MAX.
    const qint64 pos = qint64(y) + verticalOffset();
    // Division rounds towards zero, so without this test a point 5 pixels above the first row
    // would count as row 0.
    if (pos < 0)
        return -1;
    const qint64 row = pos / m_rowHeight;
    return row < rows() ? int(row) : -1;
}

void JournalView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles) {
    // A change within one row is cheap and goes on unclipped, as does one with an invalid corner.
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.row() == bottomRight.row())
        return QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    const int shownFirst = std::max(0, rowAt(0));
    // A result of -1 at the bottom edge means the rows end above it, so the last row is the last
    // one shown.
    const int shownLast =
        rowAt(viewport()->height() - 1) < 0 ? rows() - 1 : rowAt(viewport()->height() - 1);
    // A change of rows 10 to 999999 while rows 40 to 64 are on screen is passed on as 40 to 64;
    // the columns stay as given.
    const int first = std::max(topLeft.row(), shownFirst);
    const int last = std::min(bottomRight.row(), shownLast);
    if (first > last)
        return; // nothing of it on screen
    QAbstractItemView::dataChanged(topLeft.siblingAtRow(first), bottomRight.siblingAtRow(last),
                                   roles);
}

int JournalView::rowTop(int row) const {
    const qint64 top = qint64(row) * m_rowHeight - verticalOffset();
    // Half the int range leaves room for callers to add a row height or a rectangle's extent
    // without overflow.
    return int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2));
}

QRect JournalView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        m_header->isSectionHidden(index.column()))
        return {};
    // The header's viewport position already includes its offset, so the horizontal bar value is
    // not subtracted again.
    return QRect(m_header->sectionViewportPosition(index.column()), rowTop(index.row()),
                 m_header->sectionSize(index.column()), m_rowHeight);
}

// Either lookup gives -1 off the rows or columns, and the result is then an invalid index.
QModelIndex JournalView::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    const int column = m_header->logicalIndexAt(point.x());
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

void JournalView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model())
        return;
    // The list scrolls by whole rows here: its top row is never half hidden under the
    // captions, and a row brought into view at the bottom shows whole above a gap.
    const int height = viewport()->height();
    const qint64 whole = wholeRowsShown();
    const qint64 row = index.row();
    const qint64 top = row * m_rowHeight;
    qint64 value = verticalScrollBar()->value();
    switch (hint) {
    case EnsureVisible:
        if (top < value)
            value = top;
        else if (top + m_rowHeight > value + height)
            value = (row + 1 - whole) * m_rowHeight;
        break;
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = (row + 1 - whole) * m_rowHeight;
        break;
    case PositionAtCenter:
        // With five whole rows, two go above the wanted one: row 10 gives (10 - 2) * 20 = 160.
        value = (row - (whole - 1) / 2) * m_rowHeight;
        break;
    }
    // Rows near the start can give a negative value, such as row 2 placed at the bottom of five:
    // (3 - 5) * 20 = -40, which becomes 0. The bar itself limits the value to its maximum.
    verticalScrollBar()->setValue(int(std::clamp<qint64>(value, 0, INT_MAX)));

    // Sideways only as far as shows the cell, its left edge first.
    const int left = m_header->sectionPosition(index.column());
    const int right = left + m_header->sectionSize(index.column());
    const int width = viewport()->width();
    int x = horizontalScrollBar()->value();
    // The right edge is handled first so that the left one wins for a cell wider than the view: at
    // 0 with a width of 300, a cell from 250 to 600 gives 300, then 250.
    if (right > x + width)
        x = right - width;
    if (left < x)
        x = left;
    horizontalScrollBar()->setValue(x);
}

void JournalView::reset() {
    QAbstractItemView::reset();
    contentsChanged();
}

// Works out the target index and leaves current cell and selection to the base class. With no
// current cell, whatever the key, the target is the first row.
QModelIndex JournalView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : m_header->logicalIndex(0);
    if (!current.isValid())
        return model()->index(0, std::max(column, 0), rootIndex());
    int row = current.row();
    const int page = std::max(1, viewport()->height() / m_rowHeight);
    int visual = m_header->visualIndex(column);
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
        // Steps in visual order, so moved columns are passed as they appear on screen, and hidden
        // ones are skipped. The bound is tested before each step, which keeps the position from
        // going below 0.
        while (visual > 0 && m_header->isSectionHidden(m_header->logicalIndex(--visual))) {
        }
        break;
    case MoveRight:
        while (visual < m_header->count() - 1 &&
               m_header->isSectionHidden(m_header->logicalIndex(++visual))) {
        }
        break;
    }
    column = m_header->logicalIndex(visual);
    // A page step past either end lands on the first or last row instead of failing.
    return model()->index(std::clamp(row, 0, count - 1), std::max(column, 0), rootIndex());
}

int JournalView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int JournalView::verticalOffset() const {
    return verticalScrollBar()->value();
}

bool JournalView::isIndexHidden(const QModelIndex& index) const {
    return m_header->isSectionHidden(index.column());
}

// Widens a rectangle in the viewport to whole rows. If either corner lies off the cells, the
// selection stays as it is. Normalizing comes first because a drag up or to the left gives
// negative sizes.
void JournalView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect r = rect.normalized();
    const QModelIndex topLeft = indexAt(r.topLeft());
    const QModelIndex bottomRight = indexAt(r.bottomRight());
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // The range runs to the last column because isRowSelected(), which paintEvent() asks, holds
    // for a row only when its whole width is selected.
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    selectionModel()->select(
        QItemSelection(model()->index(topLeft.row(), 0, rootIndex()),
                       model()->index(bottomRight.row(), lastColumn, rootIndex())),
        command | QItemSelectionModel::Rows);
}

// Adds one rectangle per range, cut to the rows on screen, so the cost does not grow with the
// number of rows selected. In an empty list the last shown row is -1 and a range is skipped.
QRegion JournalView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int first = std::max(rowAt(0), 0);
    const int last = rowAt(viewport()->height() - 1);
    const int lastShown = last < 0 ? rows() - 1 : last;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex())
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), lastShown);
        if (top > bottom)
            continue;
        const int left = m_header->sectionViewportPosition(range.left());
        const int right =
            m_header->sectionViewportPosition(range.right()) + m_header->sectionSize(range.right());
        // Moved sections can put the range's first column to the right of its last, hence the min
        // and max. A QRect made from two points includes the second, so a row from 40 with height
        // 20 ends at 59.
        region += QRect(QPoint(std::min(left, right), rowTop(top)),
                        QPoint(std::max(left, right), rowTop(bottom) + m_rowHeight - 1));
    }
    return region;
}

void JournalView::paintEvent(QPaintEvent* event) {
    const int count = rows();
    if (count == 0)
        return;
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int first = rowAt(area.top());
    // The area to paint lies wholly below the last row, so there are no cells in it.
    if (first < 0)
        return;
    const int lastAt = rowAt(area.bottom());
    const int last = lastAt < 0 ? count - 1 : lastAt;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // One option object serves for all cells; starting each from this state keeps the selected and
    // focus flags of one cell from showing on the next.
    const QStyle::State base = option.state;
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus() && current.isValid();
    const bool active = isActiveWindow();
    for (int row = first; row <= last; ++row) {
        const bool selected = selectionModel() && selectionModel()->isRowSelected(row, rootIndex());
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            option.rect = visualRect(index);
            // Cells outside the area asked for are passed over, so a narrow exposed strip costs no
            // delegate calls for the other columns.
            if (!option.rect.intersects(area))
                continue;
            option.state = base;
            if (selected)
                option.state |= QStyle::State_Selected;
            if (focused && index == current)
                option.state |= QStyle::State_HasFocus;
            option.palette.setCurrentColorGroup(active ? QPalette::Active : QPalette::Inactive);
            // The row panel goes first, as the delegate paints the cell over it.
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
}

void JournalView::updateGeometries() {
    // Setting margins or bar ranges can resize the viewport, and its resize event calls this
    // method again; the flag ends that recursion.
    if (m_inGeometry)
        return;
    m_inGeometry = true;
    const int headerHeight = m_header->isHidden()
                                 ? 0
                                 : std::clamp(m_header->sizeHint().height(),
                                              m_header->minimumHeight(), m_header->maximumHeight());
    // The margin makes room for the header and shrinks the viewport, so it is set before the area
    // is read.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

    // Scrolled right down, the last page starts at a whole row.
    const qint64 lastTop = (qint64(rows()) - wholeRowsShown()) * m_rowHeight;
    verticalScrollBar()->setSingleStep(m_rowHeight);
    verticalScrollBar()->setPageStep(std::max(area.height(), m_rowHeight));
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(lastTop, 0, INT_MAX - m_rowHeight)));
    horizontalScrollBar()->setSingleStep(std::max(m_rowHeight, 8));
    horizontalScrollBar()->setPageStep(std::max(area.width(), 1));
    horizontalScrollBar()->setRange(0, std::max(0, m_header->length() - area.width()));
    // A smaller range may just have lowered the bar's value, and the header has to match it.
    m_header->setOffset(horizontalScrollBar()->value());
    m_inGeometry = false;
    QAbstractItemView::updateGeometries();
}

void JournalView::scrollContentsBy(int dx, int dy) {
    // The header moves before the exposed strip is painted, as visualRect() takes the columns'
    // places from it.
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    viewport()->scroll(dx, dy);
}

void JournalView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Rows that come below the screen (a journal read in turns) move only the scroll bar:
    // the rows on screen are painted again only when they change.
    const qint64 lastShown = (qint64(verticalOffset()) + viewport()->height()) / m_rowHeight;
    if (start > lastShown) {
        updateGeometries();
        return;
    }
    contentsChanged();
}

void JournalView::contentsChanged() {
    updateGeometries();
    viewport()->update();
}

void JournalView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    // A list without the focus may change its current row, too, and stays silent then.
    if (hasFocus())
        announceCurrentItem(this);
}

void JournalView::focusInEvent(QFocusEvent* event) {
    // Tab into a list puts the focus on a row without selecting it, so Enter or Delete would
    // find nothing to act on: a list reached by the keyboard selects the row it shows as
    // current.
    const Qt::FocusReason reason = event->reason();
    // A click is left out, since the mouse press makes its own selection; a selection that already
    // exists is kept.
    if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
         reason == Qt::ShortcutFocusReason) &&
        rows() > 0 && !selectionModel()->hasSelection()) {
        const QModelIndex current = currentIndex();
        // The current row is kept if there is one; otherwise the first row is taken.
        selectRow(current.isValid() ? current.row() : 0);
    }
    QAbstractItemView::focusInEvent(event);
    announceCurrentItemSoon(this);
}

// The model comes first, because the header has sections 6 to 8 to size only once the columns are
// inserted. Widths are set at every showing, as removed sections do not keep theirs.
void showMeasureColumns(JournalView* view, JournalModel* model, bool shown) {
    model->setMeasuresShown(shown);
    if (!shown)
        return;
    const int widthsTw[JournalModel::MeasureColumns] = {700, 500, 800};
    for (int c = 0; c < JournalModel::MeasureColumns; ++c)
        view->setColumnWidth(JournalModel::ColQuantity + c, tw(widthsTw[c]));
}

JournalView* makeJournalView(QWidget* parent, JournalModel* model, const int (&widthsTw)[6]) {
    auto* v = new JournalView(parent);
    v->setObjectName(QStringLiteral("Lv"));
    // Without a model the header has no sections, so the widths can be set only after this. The
    // view does not take ownership of the model, which must be kept alive elsewhere.
    v->setModel(model);
    for (int c = 0; c < 6; ++c)
        v->setColumnWidth(c, tw(widthsTw[c]));
    // The whole time stamp stays readable whatever the font.
    const int timeWidth =
        v->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16;
    // The given width is only ever raised here, so a wider time column stays as asked.
    if (v->columnWidth(JournalModel::ColTime) < timeWidth)
        v->setColumnWidth(JournalModel::ColTime, timeWidth);
    return v;
}
