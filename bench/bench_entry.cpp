// Entry at the speed of typing: 100 entries, buys and then sells, typed into the new entry
// dialog over a journal of 10^6 entries as a user types them: the item's first letters
// (pinyin initials), Tab, the amount (sums too), Ctrl+Enter. It counts the keys of each
// entry and times each one from the Ctrl+Enter to its row and the new total in the main
// window, painted; it prints the median and the 95th percentile.
//
//   build/bench/bench_entry [ENTRIES]      (10^6 when not given)

#include "BenchData.h"
#include "FrmInOut.h"
#include "FrmMain.h"
#include "JournalView.h"
#include "Msg.h"
#include "Stores.h"
#include "WholeList.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Typed {
    const char16_t* item;
    const char* letters;
    const char16_t* amount;
};
// Ten names of each kind; every entry types its item's initials.
const Typed kBuys[] = {{u"面粉", "mf", u"12.5"},      {u"大米", "dm", u"3.2*50"},
                       {u"食用油", "syy", u"89"},     {u"白糖", "bt", u"12.5+7.5"},
                       {u"鸡蛋", "jd", u"100-12.35"}, {u"酱油", "jy", u"9.9"},
                       {u"大豆", "dd", u"45÷3"},      {u"花生", "hs", u"3×4"},
                       {u"粗盐", "cy", u"2.5"},       {u"芝麻", "zm", u"18"}};
const Typed kSells[] = {{u"馒头", "mt", u"1.5*20"}, {u"包子", "bz", u"2*35"},
                        {u"花卷", "hj", u"15"},     {u"油条", "yt", u"1.8*40"},
                        {u"豆浆", "dj", u"2*30"},   {u"烧饼", "sb", u"45÷7"},
                        {u"粽子", "zz", u"60"},     {u"米糕", "mg", u"3.5*10"},
                        {u"春卷", "cj", u"24"},     {u"凉皮", "lp", u"8*6"}};

int g_keys = 0;

// A key as the program gets it: the suggestion list, while it is open, takes the keys.
void press(QWidget* window, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                    : window->focusWidget();
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &up);
    ++g_keys;
}

void type(QWidget* window, const QString& text) {
    for (QChar c : text) {
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue()
                        : c.isLetter() && c.unicode() < 128
                            ? Qt::Key_A + (c.toLower().unicode() - 'a')
                            : Qt::Key_unknown;
        press(window, key, Qt::NoModifier, QString(c));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Msg::startRecording();
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    QTemporaryDir dir;
    const QString path = BenchData::workingCopy(entries, dir.path());
    if (path.isEmpty())
        return 1;
    Stores store(path, BenchData::key());
    for (const Typed& t : kBuys)
        (void)store.names.addItemName(EntryKind::Buy, QString::fromUtf16(t.item));
    for (const Typed& t : kSells)
        (void)store.names.addItemName(EntryKind::Sell, QString::fromUtf16(t.item));
    FrmMain main(store);
    waitForWholeList(main);
    main.show();
    QApplication::processEvents();
    const QAbstractItemModel* rows = main.findChild<JournalView*>("Lv")->model();
    const QLabel* total = main.findChild<QLabel*>("StaBar_2");

    std::vector<double> ms;
    int worstKeys = 0, wrong = 0;
    for (int block = 0; block < 2; ++block) {
        const bool buys = block == 0;
        buys ? main.cmdBuy() : main.cmdSell();
        auto* d = main.findChild<FrmInOut*>();
        QApplication::setActiveWindow(d);
        QApplication::processEvents();
        for (int i = 0; i < 50; ++i) {
            const Typed& t = (buys ? kBuys : kSells)[i % 10];
            // The offscreen platform forgets the active window once the main window has
            // painted; on a desktop the dialog stays active.
            QApplication::setActiveWindow(d);
            g_keys = 0;
            type(d, QString::fromLatin1(t.letters));
            press(d, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            type(d, QString::fromUtf16(t.amount));
            const int before = rows->rowCount();
            const QString totalBefore = total->text();
            QElapsedTimer clock;
            clock.start();
            press(d, Qt::Key_Return, Qt::ControlModifier, QString());
            QApplication::processEvents(); // painted
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            const int letters = int(qstrlen(t.letters));
            const int amount = int(QString::fromUtf16(t.amount).size());
            worstKeys = std::max(worstKeys, g_keys - letters - amount);
            if (rows->rowCount() != before + 1 || total->text() == totalBefore ||
                rows->index(before, 3).data().toString() != QString::fromUtf16(t.item)) {
                ++wrong;
                std::printf("not as typed: %s %s -> %s %s\n", t.letters,
                            qPrintable(QString::fromUtf16(t.amount)),
                            qPrintable(rows->index(rows->rowCount() - 1, 3).data().toString()),
                            qPrintable(total->text()));
            }
        }
        d->close();
        QApplication::processEvents();
    }
    for (const Msg::Shown& m : Msg::recorded().mid(0, 3))
        std::printf("message: %s\n", qPrintable(m.text));
    std::printf("typed entries over a journal of %d: %zu, %d not as typed, messages %lld; "
                "the main list holds %d rows\n",
                entries, ms.size(), wrong, static_cast<long long>(Msg::recorded().size()),
                rows->rowCount());
    std::printf("keys per entry beyond the item's letters and the amount: at most %d "
                "(target 2)\n",
                worstKeys);
    std::printf("Ctrl+Enter to the row and total, painted: median %.2f ms, 95th percentile "
                "%.2f ms, worst %.2f ms (target 50)\n",
                BenchData::percentile(ms, 0.5), BenchData::percentile(ms, 0.95),
                BenchData::percentile(ms, 1.0));
    return wrong == 0 && worstKeys <= 2 && BenchData::percentile(ms, 0.95) <= 50 ? 0 : 1;
}
