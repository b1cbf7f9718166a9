#include "JournalView.h"

#include "JournalModel.h"
#include "Twips.h"

#include <QHeaderView>
#include <QTableView>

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
    // One stop in the window's Tab order; the arrow keys move within the list.
    v->setTabKeyNavigation(false);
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
