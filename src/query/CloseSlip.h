#pragma once

#include "DayClose.h"
#include "Result.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;

// The day's close on paper: an A4 sheet, or a receipt roll 80 mm or 58 mm wide, each line
// within the paper's width (a caption and its value share a line when they fit, else the
// value goes under its caption; a long text wraps).
namespace CloseSlip {

enum class Paper { A4, Roll80, Roll58 };

struct Content {
    QString title;                  // "日结单 2026-06-15"
    QList<DayClose::Line> lines;    // the figures
    QList<DayClose::ItemDay> items; // the day's totals by item
};

// The paper's size and margins set on the device, and the content painted onto it: a
// roll gets one page as long as the content, A4 as many pages as it needs.
void paint(QPagedPaintDevice& device, Paper paper, const Content& content);
// Writes the close as a PDF file; says why when it cannot.
Status writePdf(const QString& path, Paper paper, const Content& content);

} // namespace CloseSlip
