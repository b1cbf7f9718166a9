/*
 * Checks which names ItemSearch::match finds for a typed text, and in what order, and which
 * initials ItemSearch::initials gives for a character. Qt Test runs match once for each row that
 * match_data adds, and the row's columns are fetched by name. The initials are also tested on
 * their own, as bit masks, so a wrong table entry shows up apart from a wrong match.
 */
#include "ItemSearch.h"

#include <QtTest>

class TestItemSearch : public QObject {
    Q_OBJECT
private slots:
    void match_data() {
        // Each row must stream its values in this order and with these types.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found"); // best first

        const QStringList grain = {u"大米"_qs, u"米粉"_qs, u"面粉"_qs, u"玉米面"_qs, u"银行卡"_qs};
        const QStringList paper = {u"a4复印纸"_qs, u"A4纸"_qs, u"Paper A4"_qs, u"纸箱"_qs};

        QTest::newRow("empty list") << QStringList() << u"mf"_qs << QStringList();
        QTest::newRow("empty box: every name, in list order") << grain << QString() << grain;
        QTest::newRow("blanks only, full-width too") << grain << u" \u3000"_qs << grain;
        // 米粉 begins with 米, so it passes 大米, which stands earlier in the list; 大米 and 玉米面 then
        // keep their list order.
        QTest::newRow("prefix before substring")
            << grain << u"米"_qs << QStringList{u"米粉"_qs, u"大米"_qs, u"玉米面"_qs};
        QTest::newRow("pinyin initials")
            << grain << u"mf"_qs << QStringList{u"米粉"_qs, u"面粉"_qs};
        // 玉米面 has the initials y, m, m, so the match starts at its second character.
        QTest::newRow("initials further on") << grain << u"mm"_qs << QStringList{u"玉米面"_qs};
        QTest::newRow("initials at the start before further on")
            << grain << u"m"_qs << QStringList{u"米粉"_qs, u"面粉"_qs, u"大米"_qs, u"玉米面"_qs};
        QTest::newRow("upper case and trimmed")
            << grain << u" MF "_qs << QStringList{u"米粉"_qs, u"面粉"_qs};
        QTest::newRow("full-width letters")
            << grain << u"ＭＦ"_qs << QStringList{u"米粉"_qs, u"面粉"_qs};
        QTest::newRow("a character and an initial")
            << grain << u"面f"_qs << QStringList{u"面粉"_qs};
        QTest::newRow("second reading of a polyphone (行 háng)")
            << grain << u"yhk"_qs << QStringList{u"银行卡"_qs};
        QTest::newRow("first reading of a polyphone (行 xíng)")
            << grain << u"yx"_qs << QStringList{u"银行卡"_qs};
        QTest::newRow("no match") << grain << u"zz"_qs << QStringList();
        // 米粉 uses up m and f and has no character left for the first x.
        QTest::newRow("more letters than characters") << grain << u"mfxx"_qs << QStringList();
        QTest::newRow("Latin prefix, any case")
            << paper << u"A4"_qs << QStringList{u"a4复印纸"_qs, u"A4纸"_qs, u"Paper A4"_qs};
        // After a4, the z must fit the very next character: 纸 does, 复 (f) does not.
        QTest::newRow("mixed Latin and initials") << paper << u"a4z"_qs << QStringList{u"A4纸"_qs};
        QTest::newRow("mixed, full-width digit")
            << paper << u"a４fyz"_qs << QStringList{u"a4复印纸"_qs};
        QTest::newRow("Latin substring") << paper << u"per"_qs << QStringList{u"Paper A4"_qs};
        QTest::newRow("initial of a word further on")
            << paper << u"zx"_qs << QStringList{u"纸箱"_qs};
        // Were % a wildcard, 米_ would be found too.
        QTest::newRow("signs match only themselves")
            << QStringList{u"%米"_qs, u"米_"_qs} << u"%"_qs << QStringList{u"%米"_qs};
    }
    void match() {
        QFETCH(QStringList, names);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QCOMPARE(ItemSearch::match(names, typed), found);
    }

    // The table made at build time holds the common characters with every reading.
    void initialsOfCommonCharacters() {
        // One bit per letter, a being bit 0: m gives 1 << 12, or 4096.
        const auto bit = [](char letter) { return 1u << (letter - 'a'); };
        QCOMPARE(ItemSearch::initials(U'面'), bit('m'));
        QCOMPARE(ItemSearch::initials(U'粉'), bit('f'));
        QCOMPARE(ItemSearch::initials(U'行'), bit('x') | bit('h'));
        QCOMPARE(ItemSearch::initials(U'长'), bit('c') | bit('z'));
        QCOMPARE(ItemSearch::initials(U'阿'), bit('a') | bit('e')); // ā, ē
        // A Latin letter has no pinyin, so its mask is empty.
        QCOMPARE(ItemSearch::initials(U'a'), 0u);
        QCOMPARE(ItemSearch::initials(U'\U00020000'), bit('h')); // 𠀀 hē, beyond the BMP
    }
};

QTEST_GUILESS_MAIN(TestItemSearch)
#include "tst_itemsearch.moc"
