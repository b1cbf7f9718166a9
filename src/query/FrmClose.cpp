/*
 * Shows one day of the journal as a dialog, lets the user enter the cash and close or reopen the
 * day, and prints the result or writes it as a PDF. showDay() is the hub: a new date, a save and a
 * reopening all end there, and it reloads the figures, the stored close and the boxes. shown()
 * then decides between the stored close and what is typed, and both the screen and the paper take
 * their content from it. Amounts are held in cents and become text only for display.
 */
#include "FrmClose.h"

#include "Announce.h"
#include "Clock.h"
#include "Controls.h"
#include "DatePicker.h"
#include "DialogSetup.h"
#include "FrmMonth.h"
#include "Money.h"
#include "Msg.h"
#include "OptionStore.h"
#include "PrintPreview.h"
#include "SaveFile.h"
#include "Twips.h"
#include "WriteTarget.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

namespace {
// A tree widget used as a flat table: the callers add top-level rows only, so the space for expand
// arrows is turned off. The accessible name is given apart from the caption label, which carries
// an "&" and a colon.
QTreeWidget* makeList(QWidget* parent, const QString& name, const QString& accessible,
                      const QStringList& headers, QRect at) {
    auto* lv = new QTreeWidget(parent);
    lv->setObjectName(name);
    lv->setAccessibleName(accessible);
    lv->setGeometry(at);
    lv->setRootIsDecorated(false);
    lv->setHeaderLabels(headers);
    selectOnKeyboardFocus(lv);
    return lv;
}

QString yuan(qint64 cents) {
    return QStringLiteral("%1 元").arg(Money::formatAmount(cents));
}
} // namespace

// Builds the controls first, then connects them, and loads the day last, because showDay() writes
// to nearly all of them. The credit option is read once here, so the figures on screen and on
// paper follow the same setting as long as the dialog lives.
FrmClose::FrmClose(DataSession& session, const Journal& journal, const QDate& day, QWidget* parent)
    : QDialog(parent), m_session(session), m_closes(session), m_journal(journal) {
    setUpDialog(this, "FrmClose", QStringLiteral("日结"), 9000, 7320, EscapeCloses::Yes);
    m_credit = Msg::isOn(parent, OptionStore(session).recordsCredit());

    auto* dayCaption = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("日期(&D)："),
                                 twRect(240, 180, 900, 255));
    m_day = new DatePicker(this, QStringLiteral("DtpDay"), twRect(1140, 120, 1800, 315));
    // Alt with the letter after "&" in a caption moves the focus to its buddy. The letters of the
    // captions and buttons in this dialog all differ; a new one must not repeat a letter, or the
    // key becomes ambiguous.
    dayCaption->setBuddy(m_day);
    m_state = makeLabel(this, QStringLiteral("LblState"), QString(), twRect(3120, 180, 5640, 255));

    auto* figuresCaption = makeLabel(this, QStringLiteral("Label2"),
                                     QStringLiteral("当日数字(&L)："), twRect(240, 600, 2400, 255));
    m_lvFigures =
        makeList(this, QStringLiteral("LvFigures"), QStringLiteral("当日数字"),
                 {QStringLiteral("项目"), QStringLiteral("金额")}, twRect(240, 900, 4200, 3300));
    m_lvFigures->setColumnWidth(0, tw(2300));
    figuresCaption->setBuddy(m_lvFigures);
    auto* itemsCaption = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("按物品(&W)："),
                                   twRect(4560, 600, 2400, 255));
    m_lvItems = makeList(this, QStringLiteral("LvItems"), QStringLiteral("当日按物品"),
                         {QStringLiteral("物品名称"), QStringLiteral("笔数"),
                          QStringLiteral("买入"), QStringLiteral("卖出")},
                         twRect(4560, 900, 4200, 3300));
    // In twips, like the list: 1500 + 600 + 1000 + 1000 = 4100 of its 4200, so that the four
    // columns fit side by side.
    const int widths[] = {1500, 600, 1000, 1000};
    for (int c = 0; c < 4; ++c)
        m_lvItems->setColumnWidth(c, tw(widths[c]));
    itemsCaption->setBuddy(m_lvItems);

    auto* openingCaption =
        makeLabel(this, QStringLiteral("Label4"), QStringLiteral("上日结存(&O)："),
                  twRect(240, 4440, 1300, 255));
    m_opening = makeTextBox(this, QStringLiteral("TxtOpening"), twRect(1560, 4380, 1500, 315));
    openingCaption->setBuddy(m_opening);
    auto* countedCaption =
        makeLabel(this, QStringLiteral("Label5"), QStringLiteral("实点现金(&N)："),
                  twRect(4560, 4440, 1300, 255));
    m_counted = makeTextBox(this, QStringLiteral("TxtCounted"), twRect(5880, 4380, 1500, 315));
    countedCaption->setBuddy(m_counted);
    m_expected =
        makeLabel(this, QStringLiteral("LblExpected"), QString(), twRect(240, 4860, 4200, 255));
    m_difference =
        makeLabel(this, QStringLiteral("LblDifference"), QString(), twRect(4560, 4860, 4200, 255));
    m_difference->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    auto* noteCaption = makeLabel(this, QStringLiteral("Label6"), QStringLiteral("备注(&M)："),
                                  twRect(240, 5340, 1300, 255));
    m_note = makeTextBox(this, QStringLiteral("TxtNote"), twRect(1560, 5280, 7200, 315));
    noteCaption->setBuddy(m_note);

    auto* paperCaption = makeLabel(this, QStringLiteral("Label7"), QStringLiteral("纸张(&Z)："),
                                   twRect(240, 5880, 1300, 255));
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("CmbPaper"));
    m_paper->setGeometry(twRect(1560, 5820, 1800, 315));
    // The order matters: paper() goes by the index, 0 for A4, 1 for the 80 mm roll and 2 for the
    // 58 mm one.
    m_paper->addItems(
        {QStringLiteral("A4 纸"), QStringLiteral("80 毫米小票"), QStringLiteral("58 毫米小票")});
    paperCaption->setBuddy(m_paper);
    auto* print = makeButton(this, QStringLiteral("CmdPrint"), QStringLiteral("打印(&P)"),
                             twRect(3540, 5760, 1200, 435));
    auto* pdf = makeButton(this, QStringLiteral("CmdPdf"), QStringLiteral("存为 PDF(&F)"),
                           twRect(4860, 5760, 1500, 435));
    m_close = makeButton(this, QStringLiteral("CmdClose"), QStringLiteral("结账(&K)"),
                         twRect(240, 6600, 1200, 435));
    m_reopen = makeButton(this, QStringLiteral("CmdReopen"), QStringLiteral("重新打开(&R)"),
                          twRect(1560, 6600, 1500, 435));
    auto* month = makeButton(this, QStringLiteral("CmdMonth"), QStringLiteral("月结(&Y)"),
                             twRect(3180, 6600, 1200, 435));
    auto* exit = makeButton(this, QStringLiteral("CmdExit"), QStringLiteral("关闭(&C)"),
                            twRect(7560, 6600, 1200, 435));

    connect(m_day, &QDateEdit::dateChanged, this, &FrmClose::showDay);
    connect(m_opening, &QLineEdit::textChanged, this, &FrmClose::showCash);
    connect(m_counted, &QLineEdit::textChanged, this, &FrmClose::showCash);
    connect(m_close, &QPushButton::clicked, this, &FrmClose::save);
    connect(m_reopen, &QPushButton::clicked, this, &FrmClose::reopen);
    connect(month, &QPushButton::clicked, this, &FrmClose::openMonth);
    connect(print, &QPushButton::clicked, this, &FrmClose::print);
    connect(pdf, &QPushButton::clicked, this, &FrmClose::savePdf);
    // Leaving saves nothing. Only save() stores what was typed, so text entered since then is
    // dropped.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // Tab follows this order rather than that of creation: after the note come closing, reopening
    // and the month, and only then the paper and the output buttons.
    QWidget* order[] = {m_day,    m_lvFigures, m_lvItems, m_opening, m_counted, m_note, m_close,
                        m_reopen, month,       m_paper,   print,     pdf,       exit};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // setDate() signals only when the date really changes. If the picker already stood at this
    // day, showDay() would not run, hence the direct call after it; otherwise the day is just
    // loaded twice.
    m_day->setDate(day);
    showDay(day);
    m_day->setFocus();
}

// Loads a day into the whole dialog, replacing whatever was typed for the day before. m_figures is
// set first, since showCash() at the end reads it and the other methods take the current day from
// it.
void FrmClose::showDay(const QDate& day) {
    m_figures = DayClose::figures(m_journal, day);
    const Result<std::optional<DayClose::Close>> saved = m_closes.close(day);
    if (!saved)
        Msg::warn(this, saved.error());
    // A close that could not be read is reported and then handled like a day without one.
    m_saved = saved ? *saved : std::nullopt;
    const bool stands = m_saved && m_saved->stands();
    // A day closed shows what was saved; one open again keeps what was typed then.
    std::optional<qint64> opening = m_saved ? m_saved->opening : std::nullopt;
    // Only a day with no record takes its opening cash from an earlier count. A day that has one
    // keeps its own opening, even an empty one.
    if (!m_saved) {
        const Result<std::optional<qint64>> before = m_closes.countedBefore(day);
        if (!before)
            Msg::warn(this, before.error());
        else
            opening = *before;
    }
    {
        // Each setText() would otherwise run showCash() through textChanged, the first time with
        // the new opening beside the old count. The call at the end does it once with both in
        // place. The note is not connected, so it needs no blocker.
        const QSignalBlocker quiet(m_opening), quietToo(m_counted);
        m_opening->setText(opening ? Money::formatAmount(*opening) : QString());
        m_counted->setText(m_saved && m_saved->counted ? Money::formatAmount(*m_saved->counted)
                                                       : QString());
    }
    m_note->setText(m_saved ? m_saved->note : QString());
    for (QLineEdit* box : {m_opening, m_counted, m_note})
        box->setReadOnly(stands);
    m_state->setText(!m_saved ? QStringLiteral("未结账")
                     : stands
                         ? QStringLiteral("已结账（%1）").arg(m_saved->saved)
                         : QStringLiteral("已于 %1 重新打开，尚未重新结账").arg(m_saved->reopened));
    // Just one of the two buttons is enabled at a time, so a standing close has to be reopened
    // before it can be saved again.
    m_close->setEnabled(!stands);
    m_reopen->setEnabled(stands);

    m_lvItems->clear();
    for (const DayClose::ItemDay& i : DayClose::byItem(m_journal, day)) {
        const QString outOfRange = QStringLiteral("超出范围");
        auto* row = new QTreeWidgetItem({i.item, QString::number(i.entries),
                                         i.overflowed ? outOfRange : Money::formatAmount(i.bought),
                                         i.overflowed ? outOfRange : Money::formatAmount(i.sold)});
        for (int c = 1; c < 4; ++c)
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        m_lvItems->addTopLevelItem(row);
    }
    showCash();
}

// The close as the dialog shows it now. A standing one is returned as stored, with the figures of
// that time; otherwise it is put together from the journal's figures and the boxes. An amount that
// cannot be read, such as one half typed, simply counts as not given here; readCash() is the one
// that complains.
DayClose::Close FrmClose::shown() const {
    if (m_saved && m_saved->stands())
        return *m_saved;
    DayClose::Close c;
    c.figures = m_figures;
    c.opening = Money::parseTyped(m_opening->text(), Money::Sign::MinusAllowed);
    c.counted = Money::parseTyped(m_counted->text(), Money::Sign::MinusAllowed);
    c.note = m_note->text().trimmed();
    // Past the return above, a saved close can only be one that was reopened; its time of
    // reopening goes along with the typed values.
    if (m_saved)
        c.reopened = m_saved->reopened;
    return c;
}

// Runs at each change of either cash box as well as from showDay(), so it shows no messages and
// rebuilds its rows from scratch.
void FrmClose::showCash() {
    const DayClose::Close c = shown();
    m_lvFigures->clear();
    // The figures alone: the cash has its own boxes below.
    for (const DayClose::Line& l : DayClose::figureLines(c.figures, m_credit)) {
        auto* row = new QTreeWidgetItem({l.caption, l.value});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        m_lvFigures->addTopLevelItem(row);
    }
    m_expected->setText(QStringLiteral("应有现金：%1").arg(yuan(c.expected())));
    m_difference->setText(DayClose::differenceText(c));
}

// Reads both cash boxes into the close, strictly. An empty or blank box is valid and gives no
// amount, which is not the same as zero. At the first unreadable one it warns, selects the text
// for retyping and returns false; the opening may already be set in c by then, so the caller must
// drop c.
bool FrmClose::readCash(DayClose::Close& c) {
    for (auto [box, caption] : {std::pair{m_opening, QStringLiteral("上日结存")},
                                std::pair{m_counted, QStringLiteral("实点现金")}}) {
        const QString typed = box->text().trimmed();
        const std::optional<qint64> cents =
            typed.isEmpty() ? std::optional<qint64>()
                            : Money::parseTyped(typed, Money::Sign::MinusAllowed);
        if (!typed.isEmpty() && !cents) {
            Msg::show(this, QStringLiteral("%1的金额格式不正确！").arg(caption), Msg::kTitleInfo,
                      Msg::Icon::Warning);
            box->setFocus();
            box->selectAll();
            return false;
        }
        (box == m_opening ? c.opening : c.counted) = cents;
    }
    return true;
}

void FrmClose::save() {
    DayClose::Close c;
    c.figures = m_figures;
    c.note = m_note->text();
    if (!readCash(c))
        return;
    const Result<DayClose::Close> saved = m_closes.save(c);
    if (!saved)
        return Msg::warn(this, saved.error());
    // Copied, because showDay() takes its day by reference and overwrites m_figures while it runs.
    const QDate day = m_figures.day;
    // Reading the day back locks the boxes and switches the buttons. The signal comes last, so
    // that whoever receives it finds the dialog already up to date.
    showDay(day);
    announce(QStringLiteral("已结账：%1").arg(day.toString(QStringLiteral("yyyy-MM-dd"))), this);
    emit closeChanged(day);
}

void FrmClose::reopen() {
    const QDate day = m_figures.day;
    const Result<bool> opened = m_closes.reopen(day);
    if (!opened)
        return Msg::warn(this, opened.error());
    showDay(day);
    // The button just pressed is disabled by now, and the count is what usually has to be entered
    // again.
    m_counted->setFocus();
    emit closeChanged(day);
}

// open() returns at once, so the month window lives on the heap and deletes itself when closed. A
// day chosen there goes through the date picker, whose signal loads it.
void FrmClose::openMonth() {
    auto* month = new FrmMonth(m_session, m_journal, m_figures.day, this);
    month->setAttribute(Qt::WA_DeleteOnClose);
    connect(month, &FrmMonth::dayChosen, this, [this](const QDate& day) { m_day->setDate(day); });
    month->open();
}

CloseSlip::Paper FrmClose::paper() const {
    return m_paper->currentIndex() == 1   ? CloseSlip::Paper::Roll80
           : m_paper->currentIndex() == 2 ? CloseSlip::Paper::Roll58
                                          : CloseSlip::Paper::A4;
}

// Built on shown(), so a day not yet closed can be printed too, with the amounts as typed at that
// moment.
CloseSlip::Content FrmClose::content() const {
    return {QStringLiteral("日结单 %1").arg(m_figures.day.toString(QStringLiteral("yyyy-MM-dd"))),
            DayClose::lines(shown(), m_credit), DayClose::byItem(m_journal, m_figures.day)};
}

void FrmClose::print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(content().title);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    prepareForKeyboard(&preview);
    preview.setWindowTitle(QStringLiteral("打印预览 - 日结"));
    // Taken once before the preview opens: the handler may run several times, and each run must
    // paint the same slip. It captures both by reference, which holds because exec() returns only
    // after the preview has closed.
    const CloseSlip::Content c = content();
    const CloseSlip::Paper p = paper();
    connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* device) {
        // Into a file: never one of the books', and in its place only when whole.
        PrintFile file(&preview, m_session, device);
        if (file.refused())
            return;
        // Sets the page layout on the device at each request, so the paper picked in the dialog
        // applies. Its painter has ended when it returns, and only then may the file be finished.
        CloseSlip::paint(*device, p, c);
        file.finish();
    });
    preview.exec();
}

void FrmClose::savePdf() {
    // For 2026-06-15 the suggested name is 日结-20260615.pdf, in the user's documents folder.
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("日结-%1.pdf")
                          .arg(m_figures.day.toString(QStringLiteral("yyyyMMdd"))));
    const QString path = chooseSaveFile(this, QStringLiteral("存为 PDF"), suggested,
                                        QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // The chooser asked whether to replace the file; the books are never replaced.
    if (const Status s = refuseOwnFile(m_session, path, QStringLiteral("存为 PDF")); !s)
        return Msg::warn(this, QStringLiteral("存为 PDF 失败：%1").arg(s.error()));
    if (const Status s = CloseSlip::writePdf(path, paper(), content()); !s)
        return Msg::warn(this, s.error());
    Msg::show(this, QStringLiteral("已写入：%1").arg(QDir::toNativeSeparators(path)),
              Msg::kTitleInfo, Msg::Icon::Information);
}
