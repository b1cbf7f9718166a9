#pragma once

#include <QString>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// Qt's print preview, ready for the keyboard and a screen reader: every button of its
// tool bar (print, page setup, zoom, pages, layout) is reached by Tab, and the page, the
// page number and the zoom have names. Qt leaves the tool bar to the mouse.
void prepareForKeyboard(QPrintPreviewDialog* preview);
