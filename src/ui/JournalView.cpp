#include "JournalView.h"

#include "JournalModel.h"
#include "Twips.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QTableView>

namespace {
// Tab into a list puts the focus on a row without selecting it, so Enter or Delete would
// find nothing to act on: a list reached by the keyboard selects the row it shows as current.
class SelectOnKeyboardFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            auto* v = static_cast<QTableView*>(watched);
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                 reason == Qt::ShortcutFocusReason) &&
                v->model()->rowCount() > 0 && !v->selectionModel()->hasSelection()) {
                const QModelIndex current = v->currentIndex();
                v->setCurrentIndex(current.isValid() ? current : v->model()->index(0, 0));
                v->selectRow(v->currentIndex().row());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

QTableView* makeJournalView(QWidget* parent, JournalModel* model, const int (&widthsTw)[6]) {
    // A table view: appending a row costs the same for ten entries as for a million.
    auto* v = new QTableView(parent);
    v->setObjectName(QStringLiteral("Lv"));
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
    v->setShowGrid(false);
    v->setWordWrap(false);
    v->setCornerButtonEnabled(false);
    v->horizontalHeader()->setHighlightSections(false);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling by item makes the view measure rows from the end on every change of the
    // row count, which at a million rows costs about as much as the rest of a delete.
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One stop in the window's Tab order; the arrow keys move within the list.
    v->setTabKeyNavigation(false);
    v->installEventFilter(new SelectOnKeyboardFocus(v));
    v->setModel(model);
    v->horizontalHeader()->setStretchLastSection(false);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 6; ++c)
        v->setColumnWidth(c, tw(widthsTw[c]));
    // The whole time stamp stays readable whatever the font.
    const int timeWidth =
        v->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16;
    if (v->columnWidth(JournalModel::ColTime) < timeWidth)
        v->setColumnWidth(JournalModel::ColTime, timeWidth);
    return v;
}
