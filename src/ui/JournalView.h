#pragma once

class JournalModel;
class QTableView;
class QWidget;

// A journal list as both the main and the query window show it: whole rows selected,
// left-aligned columns of the given widths in twips, no editing.
QTableView* makeJournalView(QWidget* parent, JournalModel* model, const int (&widthsTw)[6]);
