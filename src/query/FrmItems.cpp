/*
 * Shows finished per-item totals in a read-only table and prints them. The constructor fills the
 * table once; after that the table widget itself holds the order, changed by its header or by the
 * function keys. print() reads the cells back from that widget, so the paper has the rows as they
 * stand on screen, and takes the closing sums from m_totalsLines, worked out at construction.
 * Exporting is only announced through exportWanted. A print is checked against the books only if
 * guardPrintsWith() was called before it.
 */
#include "FrmItems.h"

#include "Controls.h"
#include "DialogSetup.h"
#include "KeyPreview.h"
#include "Money.h"
#include "PrintPreview.h"
#include "Twips.h"
#include "WriteTarget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>

#include <optional>

namespace {

// A cell that sorts by a number (a count, cents) rather than by its text.
class NumberItem : public QTableWidgetItem {
public:
    // The text is what the user reads and the key alone decides the order: a count of 10 comes
    // after 9, where text order would put it before.
    NumberItem(const QString& text, qint64 key) : QTableWidgetItem(text), m_key(key) {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        // The cast holds because a column has NumberItem cells in all its rows or in none: columns
        // 1 to 4, and with quantities also 6 and 8. Mixing in a plain item would make it read a
        // key that is not there.
        return m_key < static_cast<const NumberItem&>(other).m_key;
    }

private:
    qint64 m_key;
};

} // namespace

FrmItems::FrmItems(const QList<Report::ItemTotal>& totals, qsizetype count, const KindTotals& all,
                   const QString& totalsText, const QString& caption, QWidget* parent,
                   bool measures)
    : QDialog(parent), m_caption(caption), m_measures(measures),
      m_totalsLines(Report::totalsLines(count, all)) {
    // The columns of quantities widen the window by theirs.
    const int extra = measures ? 4 * 1100 : 0;
    // Must agree with the headers and cells that Report gives for the same `measures`; the list of
    // widths below has to be at least this long.
    const int columns = measures ? 9 : 5;
    setUpDialog(this, "FrmItems", QStringLiteral("按物品汇总"), 7200 + extra, 6300,
                EscapeCloses::Yes);
    setAttribute(Qt::WA_DeleteOnClose, false); // the query window owns it while it is open

    makeLabel(this, QStringLiteral("LblRange"), caption, twRect(240, 120, 6720 + extra, 255));
    m_table = new QTableWidget(int(totals.size()), columns, this);
    m_table->setObjectName(QStringLiteral("LvItems"));
    m_table->setAccessibleName(QStringLiteral("按物品汇总"));
    m_table->setGeometry(twRect(240, 420, 6720 + extra, 4800));
    m_table->setHorizontalHeaderLabels(Report::itemTotalsHeaders(measures));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    // Tab then leaves the table for the buttons, in the order set at the end, instead of walking
    // from cell to cell.
    m_table->setTabKeyNavigation(false);
    const int widths[] = {1900, 900, 1250, 1250, 1250, 1100, 1100, 1100, 1100};
    for (int c = 0; c < columns; ++c)
        m_table->setColumnWidth(c, tw(widths[c]));
    // The texts come from Report and the sort keys from the raw figures, so how an amount is
    // written does not affect its place.
    for (int r = 0; r < totals.size(); ++r) {
        const Report::ItemTotal& t = totals[r];
        const QStringList cells = Report::itemTotalsCells(t, measures);
        m_table->setItem(r, 0, new QTableWidgetItem(cells[0]));
        m_table->setItem(r, 1, new NumberItem(cells[1], t.count));
        m_table->setItem(r, 2, new NumberItem(cells[2], t.totals.buyCents()));
        m_table->setItem(r, 3, new NumberItem(cells[3], t.totals.sellCents()));
        m_table->setItem(r, 4, new NumberItem(cells[4], t.totals.balanceCents()));
        if (!measures)
            continue;
        // A quantity sorts by its text; an average by its cents.
        for (int c = 5; c < 9; ++c) {
            // Odd columns, 5 and 7, are the quantities; even ones, 6 and 8, the averages. An
            // average whose text cannot be read back as an amount gets the key -1 and so sorts
            // before those of zero or more.
            auto* item =
                c % 2 ? new QTableWidgetItem(cells[c])
                      : new NumberItem(cells[c], Money::readStored(cells[c].toUtf8()).value_or(-1));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
        }
    }
    // Turned on only after the filling: with sorting active, setItem() in the sorted column may
    // move the row at once, and the next cells for `r` would land in another row.
    m_table->setSortingEnabled(true);
    selectOnKeyboardFocus(m_table);
    // This also sets the header's sort indicator, which the key handler below reads. The first row
    // is selected after the sorting, so that it is the top one as shown.
    m_table->sortByColumn(0, Qt::AscendingOrder);
    if (m_table->rowCount() > 0)
        m_table->selectRow(0);
    // F2 to F6 (F10 with quantities) sort by the first to the last column; again turns the
    // order round.
    new KeyPreview(this, [this, columns](QKeyEvent* key) {
        // Qt numbers the function keys in sequence, so F2 gives 0 and F6 gives 4, while F1 gives
        // -1 and is refused. Keys with a modifier are left alone, or Alt+F4 would sort by the
        // third column.
        const int c = key->key() - Qt::Key_F2;
        if (c < 0 || c >= columns || key->modifiers() != Qt::NoModifier)
            return false;
        const QHeaderView* h = m_table->horizontalHeader();
        // The header's indicator is the only record of the present order, so clicks and keys share
        // it. F2 pressed just after opening finds column 0 ascending and turns it descending.
        const Qt::SortOrder order =
            h->sortIndicatorSection() == c && h->sortIndicatorOrder() == Qt::AscendingOrder
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        m_table->sortByColumn(c, order);
        return true;
    });
    m_table->setToolTip(measures
                            ? QStringLiteral("按 F2 至 F10 以第一至第九列排序，再按一次反向排序")
                            : QStringLiteral("按 F2 至 F6 以第一至第五列排序，再按一次反向排序"));

    auto* sums = makeLabel(this, QStringLiteral("LblSums"), totalsText,
                           twRect(240, 5280, 6720 + extra, 315));
    sums->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    auto* exportButton = makeButton(this, QStringLiteral("CmdExport"), QStringLiteral("导出(&E)"),
                                    twRect(2520 + extra, 5700, 1335, 435));
    auto* printButton = makeButton(this, QStringLiteral("CmdPrint"), QStringLiteral("打印(&P)"),
                                   twRect(4020 + extra, 5700, 1335, 435));
    auto* closeButton = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("关闭(&C)"),
                                   twRect(5520 + extra, 5700, 1335, 435));
    // Signal to signal: this window writes no file itself.
    connect(exportButton, &QPushButton::clicked, this, &FrmItems::exportWanted);
    connect(printButton, &QPushButton::clicked, this, &FrmItems::print);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(m_table, exportButton);
    setTabOrder(exportButton, printButton);
    setTabOrder(printButton, closeButton);
    m_table->setFocus();
}

void FrmItems::print() {
    // A short table: one document, laid out by Qt's own text engine.
    QString html = QStringLiteral("<h2>按物品汇总</h2><p>%1</p><table border='1' "
                                  "cellspacing='0' cellpadding='4' width='100%'><tr>")
                       .arg(m_caption.toHtmlEscaped());
    for (const QString& h : Report::itemTotalsHeaders(m_measures))
        html += QStringLiteral("<th>%1</th>").arg(h);
    html += QStringLiteral("</tr>");
    // Rows are taken by their present position, after sorting. item() is used without a check,
    // which relies on the constructor having filled every cell. The text is escaped, or a name
    // like A<B would be read as the start of a tag.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < m_table->columnCount(); ++c)
            html +=
                (c ? QStringLiteral("<td align='right'>%1</td>") : QStringLiteral("<td>%1</td>"))
                    .arg(m_table->item(r, c)->text().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    for (const auto& [what, value] : m_totalsLines)
        html += QStringLiteral("<p>%1：%2</p>").arg(what, value);
    QTextDocument doc;
    // The report's face, whose glyphs read back as the same characters from a PDF.
    QFont font = doc.defaultFont();
    // Families are tried in this order, so the default face still serves where the first is not
    // installed.
    font.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), font.family()});
    doc.setDefaultFont(font);
    doc.setHtml(html);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("按物品汇总"));
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    prepareForKeyboard(&preview);
    preview.setWindowTitle(QStringLiteral("打印预览 - 按物品汇总"));
    // Runs for each drawing of the pages, be it for the preview or for the printer. The captures
    // by reference hold because exec() below returns only when the preview is closed.
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* device) {
        std::optional<PrintFile> file;
        // With a session set, the check comes before anything is drawn, and a refusal leaves the
        // device untouched. finish() has to wait until the document has put out its pages.
        if (m_session) {
            file.emplace(&preview, *m_session, device);
            if (file->refused())
                return;
        }
        doc.print(device);
        if (file)
            file->finish();
    });
    preview.exec();
}
