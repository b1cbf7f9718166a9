/*
 * Pins down how typed and stored text becomes whole numbers and goes back to text: money in cents,
 * quantities in thousandths, prices in ten-thousandths. Most tests are pairs: a slot ending in
 * _data fills a table, and Qt Test runs the slot of the same name once for each row, fetching the
 * columns by name. In the tables of typed input an empty text or -1 as the expected value means
 * the input must be refused. The remaining slots check fixed values directly, among them overflow,
 * average prices and the clock's text form. The tests share no state.
 */
#include "Clock.h"
#include "Measure.h"
#include "Money.h"
#include "TestClock.h"

#include <QtTest>

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void typedAmounts_data() {
        // The names and types given here must match the QFETCH lines of typedAmounts, and each row
        // must stream its values in this order.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("minusAllowed");
        QTest::addColumn<QString>("stored"); // empty: refused

        QTest::newRow("integer") << "12" << false << "12.00";
        QTest::newRow("one decimal") << "12.5" << false << "12.50";
        QTest::newRow("half up") << "12.345" << false << "12.35";
        // Rounding looks at the whole fraction once. Going digit by digit from the right would
        // turn 12.344999 into 12.345 and then into 12.35.
        QTest::newRow("below half") << "12.344999" << false << "12.34";
        QTest::newRow("half cent") << "0.005" << false << "0.01";
        QTest::newRow("just below half cent") << "0.00499" << false << "0.00";
        // 999.5 cents round to 1000, so the carry has to pass through both decimals into the yuan.
        QTest::newRow("carry into whole") << "9.995" << false << "10.00";
        QTest::newRow("leading point") << ".5" << false << "0.50";
        QTest::newRow("trailing point") << "7." << false << "7.00";
        QTest::newRow("twelve digits") << "999999999999.99" << false << "999999999999.99";
        // Rounded to 13 digits it could not be saved again: refused like 13 typed digits.
        QTest::newRow("twelve digits rounding up to thirteen") << "999999999999.995" << false << "";
        QTest::newRow("twelve digits, minus, rounding up") << "-999999999999.995" << true << "";
        // The digit limit applies after rounding: this one falls back to .99 and fits, while .995
        // above would need a thirteenth digit.
        QTest::newRow("twelve digits rounding down")
            << "999999999999.994" << false << "999999999999.99";
        QTest::newRow("minus where allowed") << "-7.5" << true << "-7.50";
        QTest::newRow("minus rounds away from zero") << "-0.005" << true << "-0.01";
        QTest::newRow("minus refused in new entries") << "-7.5" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("point only") << "." << false << "";
        QTest::newRow("minus only") << "-" << true << "";
        QTest::newRow("two points") << "1.2.3" << false << "";
        QTest::newRow("thirteen digits") << "1234567890123" << false << "";
        QTest::newRow("letters") << "12a" << false << "";
        QTest::newRow("blank inside") << "1 2" << false << "";
        QTest::newRow("exponent") << "1e3" << false << "";
        // Refused by parseTyped, though evaluateTyped takes full-width digits, as typedSums shows.
        QTest::newRow("full-width digits") << "１２" << false << "";
    }
    void typedAmounts() {
        QFETCH(QString, typed);
        QFETCH(bool, minusAllowed);
        QFETCH(QString, stored);
        const auto cents = Money::parseTyped(typed, minusAllowed ? Money::Sign::MinusAllowed
                                                                 : Money::Sign::PlusOnly);
        // Acceptance is checked first, since a refused amount has no value to format.
        QCOMPARE(cents.has_value(), !stored.isEmpty());
        if (cents)
            QCOMPARE(Money::formatAmount(*cents), stored);
    }

    // Sums typed into the amount box, worked out exactly and rounded once, at the end.
    void typedSums_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("minusAllowed");
        QTest::addColumn<QString>("stored"); // empty: refused
        // The typed text doubles as the row's name in the test output. Both texts are read as
        // UTF-8 because some hold ×, ÷ or full-width characters.
        const auto row = [](const char* typed, bool minus, const char* stored) {
            QTest::newRow(typed) << QString::fromUtf8(typed) << minus << QString::fromUtf8(stored);
        };
        row("3.2*50", false, "160.00");
        row("12.5+7.5", false, "20.00");
        row("100-12.35", false, "87.65");
        row("3×4", false, "12.00");
        row("45÷3", false, "15.00");
        row("45÷7", false, "6.43");              // 6.428571…, rounded once
        row("1÷3*3", false, "1.00");             // exact, not 0.99
        row("0.1+0.2", false, "0.30");           // no floating point on the way
        row("2.675*1", false, "2.68");           // half away from zero, as amounts are
        row("1+2*3", false, "7.00");             // * before +
        row(" 1 + 2 ", false, "3.00");           // spaces anywhere
        row("１２．５＋７．５", false, "20.00"); // full-width digits and signs
        row("-5+10", false, "5.00");             // a minus before a number
        row("5-10", false, "");                  // a new entry is never negative
        row("5-10", true, "-5.00");              // an edit may be
        // A minus straight after an operator belongs to the number that follows it.
        row("2*-3", true, "-6.00");
        row("1÷0", false, "");   // division by zero
        row("1÷(2)", false, ""); // no brackets
        row("1+", false, "");    // a dangling operator
        row("*2", false, "");
        row("1..2+1", false, "");
        row("999999999999.99+0.01", false, ""); // 10^12 yuan: over the limit
        // The largest whole amount still passes as a product. Compare the row above, where one
        // more cent reaches 10^12.
        row("999999999999*1", false, "999999999999.00");
        row("999999999999*999999999999*999999999999", false, ""); // overflow, refused
        row("12.345", false, "12.35");                            // a plain amount as before
        row("3.2x50", false, "160.00");                           // x as a shopkeeper writes times
        row("3.2 X 50", false, "160.00");
        // With nothing to its left, x is an operator without a first number, not a letter to pass
        // over.
        row("x5", false, "");
        row("abc", false, "");
        row("", false, "");
    }
    void typedSums() {
        QFETCH(QString, typed);
        QFETCH(bool, minusAllowed);
        QFETCH(QString, stored);
        const std::optional<qint64> cents = Money::evaluateTyped(
            typed, minusAllowed ? Money::Sign::MinusAllowed : Money::Sign::PlusOnly);
        // A refusal turns into an empty text, which no formatted amount equals, so one comparison
        // covers both the value and the refusal.
        QCOMPARE(cents ? Money::formatAmount(*cents) : QString(), stored);
    }

    // parseStored has no way to report a failure: text it cannot read gives 0. It must not take
    // the readable start of a text either, so "12元" counts as 0 and not as 1200. Blanks around a
    // number and a single decimal are accepted.
    void storedAmountsThatAreNoNumberCountAsZero() {
        QCOMPARE(Money::parseStored("12.50"), 1250);
        QCOMPARE(Money::parseStored(" 3.1 "), 310);
        QCOMPARE(Money::parseStored("-2.00"), -200);
        for (const char* junk : {"", "abc", "1.2.3", "1e5", "--1", "12元"})
            QCOMPARE(Money::parseStored(junk), 0);
    }

    // Totals drop trailing zeros (150 cents give "1.5"), unlike formatAmount, which keeps two
    // decimals.
    void totalsArePlainDecimals_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        // The casts are needed: Qt Test checks the type of each streamed value against its column,
        // and a plain int is not a qint64.
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("whole") << qint64(2400) << "24";
        QTest::newRow("one decimal") << qint64(150) << "1.5";
        QTest::newRow("tenths") << qint64(30) << "0.3";
        QTest::newRow("cents") << qint64(5) << "0.05";
        QTest::newRow("large, no grouping") << qint64(123456789) << "1234567.89";
        QTest::newRow("beyond single precision") << qint64(1234567890123) << "12345678901.23";
        QTest::newRow("negative") << qint64(-150) << "-1.5";
    }
    void totalsArePlainDecimals() {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(Money::formatTotal(cents), text);
    }

    void checkedAddRefusesOverflow() {
        // The first addition lands exactly on the largest qint64 and must succeed. The second can
        // fail only if the first wrote its sum back into total, so that is checked as well.
        qint64 total = std::numeric_limits<qint64>::max() - 1;
        QVERIFY(Money::addChecked(total, 1));
        QVERIFY(!Money::addChecked(total, 1));
    }

    // Quantity times unit price is exact to the cent, rounded half up, where binary floating
    // point loses a cent (0.015 × 1 reads 0.01499…); what no amount holds is refused. The
    // expected amounts come from Python's decimal module.
    void quantityTimesPrice_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("cents"); // -1: no amount
        // Thousandths times ten-thousandths give units of 10^-7 yuan, 100000 to a cent. For 0.015
        // × 1 that is 15 * 10000 = 150000, or 1.5 cents, rounded to 2; for 0.001 × 0.0001 it is 1
        // unit, which rounds to 0. The last row comes to about 10^20 cents, more than a qint64
        // holds.
        const struct {
            const char *q, *p;
            qint64 cents;
        } rows[] = {
            {"3.333", "0.3333", 111},
            {"999999.999", "9999.9999", 999999989000},
            {"3", "110.0233", 33007},
            {"1", "330.07", 33007},
            {"2.5", "64", 16000},
            {"0.001", "0.0001", 0},
            {"0.005", "1", 1},
            {"0.015", "1", 2},
            {"7", "0.005", 4},
            {"1.5", "0.333", 50},
            {"12.345", "6.789", 8381},
            {"0", "5", 0},
            {"999999999", "999999999", -1},
        };
        for (const auto& r : rows)
            QTest::addRow("%s × %s", r.q, r.p)
                << QString::fromLatin1(r.q) << QString::fromLatin1(r.p) << r.cents;
    }
    void quantityTimesPrice() {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(qint64, cents);
        const std::optional<qint64> q = Measure::parseQuantity(quantity),
                                    p = Measure::parsePrice(price);
        // Both texts must parse in the refused row too, so that its -1 comes from the product and
        // not from the reading.
        QVERIFY(q && p);
        const std::optional<qint64> amount = Measure::amountCents(*q, *p);
        QCOMPARE(amount.value_or(-1), cents);
    }

    // What a quantity and a price may be typed as, and their stored form, which reads back.
    void quantitiesAndPricesAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("quantity"); // in thousandths, -1: refused
        QTest::addColumn<qint64>("price");    // in ten-thousandths, -1: refused
        QTest::addColumn<QString>("quantityShown");
        QTest::addColumn<QString>("priceShown");
        // The LL suffix gives the literals the type of the qint64 columns. One typed text yields
        // two numbers, as the scales differ by ten: 2 is 2000 thousandths and 20000
        // ten-thousandths.
        QTest::addRow("whole") << "2" << 2000LL << 20000LL << "2"
                               << "2.00";
        QTest::addRow("decimals") << "2.5" << 2500LL << 25000LL << "2.5"
                                  << "2.50";
        QTest::addRow("thousandths") << "0.125" << 125LL << 1250LL << "0.125"
                                     << "0.125";
        // Surplus decimals are refused here, not rounded as they are in amounts: four are too many
        // for a quantity but fit a price.
        QTest::addRow("4 decimals") << "0.3333" << -1LL << 3333LL << ""
                                    << "0.3333";
        QTest::addRow("5 decimals") << "0.33333" << -1LL << -1LL << ""
                                    << "";
        QTest::addRow("full-width") << "１２．５" << 12500LL << 125000LL << "12.5"
                                    << "12.50";
        QTest::addRow("spaces") << " 3 " << 3000LL << 30000LL << "3"
                                << "3.00";
        QTest::addRow("point first") << ".5" << 500LL << 5000LL << "0.5"
                                     << "0.50";
        QTest::addRow("9 digits") << "999999999" << 999999999000LL << 9999999990000LL << "999999999"
                                  << "999999999.00";
        // The list includes a ten-digit number, one digit past the longest accepted above, and a
        // minus, which neither a quantity nor a price may have.
        for (const char* refused : {"", ".", "-1", "1e3", "1,5", "1.2.3", "1234567890", "约3"})
            QTest::addRow("refused %s", refused) << QString::fromUtf8(refused) << -1LL << -1LL << ""
                                                 << "";
    }
    void quantitiesAndPricesAsTyped() {
        QFETCH(QString, typed);
        QFETCH(qint64, quantity);
        QFETCH(qint64, price);
        QFETCH(QString, quantityShown);
        QFETCH(QString, priceShown);
        // -1 can stand for a refusal because negative input is never accepted.
        QCOMPARE(Measure::parseQuantity(typed).value_or(-1), quantity);
        QCOMPARE(Measure::parsePrice(typed).value_or(-1), price);
        if (quantity >= 0) {
            QCOMPARE(Measure::formatQuantity(quantity), quantityShown);
            // The shown text has to read back to the same number, or saving and loading would
            // change it. Quantities lose trailing zeros ("2"), prices keep at least two decimals
            // ("2.00").
            QCOMPARE(Measure::readQuantity(quantityShown.toUtf8()).value_or(-1), quantity);
        }
        if (price >= 0) {
            QCOMPARE(Measure::formatPrice(price), priceShown);
            QCOMPARE(Measure::readPrice(priceShown.toUtf8()).value_or(-1), price);
        }
    }

    // The average price of what was bought or sold: the amounts over the quantities, to the
    // cent, half up; none without a quantity.
    void averagePrice() {
        // The quantity is in thousandths, so the cents are scaled by 1000 before dividing: 16000 *
        // 1000 / 2500 = 6400. In the negative case -66.67 goes to -67, where cutting off the
        // fraction would leave -66.
        QCOMPARE(Measure::averageCents(16000, 2500), std::optional<qint64>(6400));
        QCOMPARE(Measure::averageCents(100, 3000), std::optional<qint64>(33));
        QCOMPARE(Measure::averageCents(200, 3000), std::optional<qint64>(67));
        QCOMPARE(Measure::averageCents(-200, 3000), std::optional<qint64>(-67));
        QCOMPARE(Measure::averageCents(500, 0), std::nullopt);
    }

    void timeTextConvertsBack() {
        // The time has no milliseconds: the text form stops at seconds, so a fraction could not
        // survive the way back.
        const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
        QCOMPARE(Clock::format(t), QStringLiteral("2026-01-02 03:04:05"));
        QCOMPARE(Clock::parse(Clock::format(t)), t);
        // Set to 999 milliseconds, so a fraction that was let through would show in the check
        // below.
        TestClock clock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 999)));
        QCOMPARE(Clock::now().time().msec(), 0); // whole seconds
    }
};

// Runs the slots with a QCoreApplication and no GUI. The moc output is included after it because
// the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
