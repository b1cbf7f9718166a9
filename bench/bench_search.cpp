// Search as you type in the query window over a journal of 10^6 entries (the main window's,
// in memory): each keystroke's answer (the list, its count and its totals), typed forwards
// and back, fragments of item names and remarks of 1 to 6 characters; then the totals by
// item of every entry, and the memory before and after the searches.
//
//   build/bench/bench_search [ENTRIES]      (10^6 when not given)

#include "BenchData.h"
#include "FrmFind.h"
#include "FrmItems.h"
#include "FrmMain.h"
#include "JournalModel.h"
#include "Msg.h"
#include "Report.h"
#include "Stores.h"
#include "WholeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// What a user types: each word key by key, then back again key by key.
const char16_t* const kWords[] = {u"客户123",  u"食用油", u"面粉",   u"客户9",  u"Ａ客户",
                                  u"土豆",     u"客户77", u"茶叶",   u"xyz",    u"鸡蛋",
                                  u"客户5000", u"香蕉",   u"葡萄干", u"客户12", u"白菜"};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    // A copy: the balance option is written into the file.
    QTemporaryDir dir;
    const QString path = BenchData::workingCopy(entries, dir.path());
    if (path.isEmpty())
        return 1;
    Stores store(path, BenchData::key());
    FrmMain main(store);
    waitForWholeList(main);
    main.cmdFind();
    auto* find = main.findChild<FrmFind*>();
    find->findChild<QDateEdit*>("DtA")->setDate(QDate(2000, 1, 1));
    find->findChild<QDateEdit*>("DtB")->setDate(QDate(2100, 1, 1));
    find->query(std::nullopt);
    auto* box = find->findChild<QLineEdit*>("TxtSearch");
    auto* sums = find->findChild<QLabel*>("LblSums");
    QApplication::processEvents();
    malloc_trim(0);
    const double before = BenchData::residentMiB();

    std::vector<double> ms;
    qsizetype listed = 0;
    for (const char16_t* word : kWords) {
        const QString w = QString::fromUtf16(word);
        QStringList steps;
        for (qsizetype n = 1; n <= w.size(); ++n)
            steps << w.left(n);
        for (qsizetype n = w.size() - 1; n >= 0; --n)
            steps << w.left(n);
        for (const QString& text : steps) {
            QElapsedTimer t;
            t.start();
            box->setText(text);
            QApplication::processEvents(); // the answer: list, count and totals
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            listed += find->model()->rowCount();
        }
    }
    malloc_trim(0);
    const double after = BenchData::residentMiB();
    std::printf("search over %d entries: %zu keystrokes (typed on and back), %lld rows listed "
                "in all; last: %s\n",
                entries, ms.size(), static_cast<long long>(listed), qPrintable(sums->text()));
    std::printf("each keystroke's answer: median %.1f ms, 95th percentile %.1f ms, worst %.1f "
                "ms (target 100)\n",
                BenchData::percentile(ms, 0.5), BenchData::percentile(ms, 0.95),
                BenchData::percentile(ms, 1.0));

    // Totals by item of every entry.
    box->clear();
    QApplication::processEvents();
    std::vector<double> byItem;
    qsizetype items = 0;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        items = Report::totalsByItem(find->model()->rows()).size();
        byItem.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("totals by item of %d rows: %lld items, median of 5 %.1f ms (target 200)\n",
                find->model()->rowCount(), static_cast<long long>(items),
                BenchData::percentile(byItem, 0.5));
    // As the user meets them, the query window on screen: from the click on "按物品汇总" to
    // the totals window painted, and from the click on the balance option to the list
    // painted with the column.
    find->show();
    QApplication::processEvents();
    std::vector<double> openItems;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        QTimer::singleShot(0, find, [&] {
            if (auto* window = find->findChild<FrmItems*>()) {
                QApplication::processEvents(); // painted
                openItems.push_back(double(t.nsecsElapsed()) / 1e6);
                window->reject();
            }
        });
        t.start();
        find->findChild<QPushButton*>("CmdItems")->click();
        delete find->findChild<FrmItems*>();
    }
    std::printf("totals by item window, click to painted: median of 5 %.1f ms\n",
                BenchData::percentile(openItems, 0.5));
    auto* balance = find->findChild<QCheckBox*>("ChkBalance");
    std::vector<double> balanceOn;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        balance->click();
        QApplication::processEvents();
        balanceOn.push_back(double(t.nsecsElapsed()) / 1e6);
        balance->click();
        QApplication::processEvents();
    }
    std::printf("balance column, click to painted: median of 5 %.1f ms\n",
                BenchData::percentile(balanceOn, 0.5));
    // With the running balance shown: the whole journal in time order, and a search.
    QElapsedTimer t;
    t.start();
    balance->setChecked(true);
    const double allWithBalance = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    box->setText(QStringLiteral("客户1"));
    QApplication::processEvents();
    const double searchWithBalance = double(t.nsecsElapsed()) / 1e6;
    std::printf("with the balance column: every row %.1f ms, a search %.1f ms\n", allWithBalance,
                searchWithBalance);
    std::printf("memory: %.1f MiB before the searches, %.1f MiB after (%.3f times; target "
                "1.1)\n",
                before, after, after / before);
    return 0;
}
