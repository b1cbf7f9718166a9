// Files made by earlier versions of Quillory, kept in tests/golden, must open and log on
// with every later build, with every entry and exact sum they were made with; and the
// password's key must stay what it was, or no file keyed with it opens again.
//
// The files were made by this program itself: run with QUILLORY_WRITE_GOLDEN=<folder> to
// write them anew (only ever for a new format, beside the old ones, never over them).

#include "CloseStore.h"
#include "Credit.h"
#include "DataFile.h"
#include "FileKey.h"
#include "Files.h"
#include "Fixture.h"
#include "Measure.h"
#include "Sqlite.h"
#include "Stores.h"
#include "TestClock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kPassword = QStringLiteral("金库2026");

struct GoldenEntry {
    const char* time;
    EntryKind kind;
    const char* item;
    qint64 cents;
    const char* remark;
    // Only in files of version 3 and later: quantity, unit and unit price as stored.
    const char* quantity = "";
    const char* unit = "";
    const char* price = "";
    // Only in files of version 4 and later: counterparty, on credit, and one payment.
    const char* party = "";
    bool onCredit = false;
    qint64 paidCents = 0;
    // Only in files of version 5 and later: paid together with the others' in one change.
    qint64 paidTogether = 0;
};
const GoldenEntry kEntries[] = {
    {"2026-01-05 09:15:00", EntryKind::Buy, "苹果", 1250, "早市", "2.5", "袋", "5.00"},
    {"2026-01-05 17:40:12", EntryKind::Sell, "苹果", 2000, "", "4", "", "5.00"},
    {"2026-02-11 08:00:00", EntryKind::Buy, "梨 'A级'", 5, "含\"引号\"", "", "", "", "供应商'甲'",
     true, 0, 2},
    {"2026-02-28 23:59:59", EntryKind::Sell, "梨", 123456789, "大单", "", "", "", "王记", true,
     56789, 11},
    {"2026-03-01 00:00:00", EntryKind::Buy, "葡萄", 10, ""},
};
const QStringList kBuyNames = {QStringLiteral("苹果"), QStringLiteral("梨 'A级'"),
                               QStringLiteral("葡萄")};
const QStringList kSellNames = {QStringLiteral("苹果"), QStringLiteral("梨")};
const QDate kClosedDay(2026, 1, 5);
constexpr qint64 kTotalCents = 123460054, kBuyCents = 1265, kSellCents = 123458789;

// Given by CTest (QUILLORY_GOLDEN_DIR), so that no path of the clone is compiled in.
QString goldenDir() {
    const QString dir = qEnvironmentVariable("QUILLORY_GOLDEN_DIR");
    if (dir.isEmpty())
        qFatal("QUILLORY_GOLDEN_DIR names no folder; run the test through ctest");
    return dir;
}

// The version of the golden file of that name: "v3-password.hdb" is of version 3.
int versionOf(const QString& name) {
    return name.mid(1, 1).toInt();
}

// Writes one golden file with the entries, names and option above, and the password when
// one is given.
void writeGolden(const QString& path, const QString& password) {
    QVERIFY(DataFile::create(path, DataFile::key()).ok());
    Stores s(path, DataFile::key());
    QVERIFY(s.logon.checkLogon(QString()).value());
    TestClock clock;
    std::vector<JournalStore::Part> together;
    for (const GoldenEntry& e : kEntries) {
        clock.now = QDateTime::fromString(QString::fromLatin1(e.time), "yyyy-MM-dd HH:mm:ss");
        const Measure::Line line{Measure::readQuantity(e.quantity), QString::fromUtf8(e.unit),
                                 Measure::readPrice(e.price)};
        const Result<JournalEntry> added = s.journal.addEntry(
            e.kind, QString::fromUtf8(e.item), e.cents, QString::fromUtf8(e.remark), std::nullopt,
            line, {QString::fromUtf8(e.party), e.onCredit});
        QVERIFY(added.ok());
        if (e.paidCents)
            QVERIFY(s.journal.pay(added->id, e.paidCents).ok());
        if (e.paidTogether)
            together.push_back({added->id, e.paidTogether});
    }
    QVERIFY(s.journal.pay(together).ok());
    // From version 6: the close of the first day, saved, opened again and saved anew.
    CloseStore closes(s.session);
    DayClose::Close close;
    close.figures = DayClose::figures(s.journal.loadJournal().value(), kClosedDay);
    close.opening = 10000;
    close.counted = 10700;
    close.note = QStringLiteral("早市'现金'");
    QVERIFY(closes.save(close).ok());
    QVERIFY(closes.reopen(kClosedDay).value());
    close.counted = 10750;
    QVERIFY(closes.save(close).ok());
    for (const QString& n : kBuyNames)
        QVERIFY(s.names.addItemName(EntryKind::Buy, n).ok());
    for (const QString& n : kSellNames)
        QVERIFY(s.names.addItemName(EntryKind::Sell, n).ok());
    ItemNameStore parties(s.session, ItemNameStore::Names::Parties);
    QVERIFY(parties.addItemName(EntryKind::Sell, QStringLiteral("王记")).ok());
    QVERIFY(parties.addItemName(EntryKind::Buy, QStringLiteral("供应商'甲'")).ok());
    QVERIFY(s.options.setFlag(QStringLiteral("booladd"), true).ok());
    if (!password.isEmpty())
        QCOMPARE(s.logon.changePassword(QString(), password, password).value(),
                 LogonStore::PasswordOutcome::Changed);
}

// A copy of a golden file in a program folder of its own: the logon may write to it.
QString copyOf(const QTemporaryDir& dir, const QString& name) {
    const QString path = DataFile::pathIn(dir.path());
    if (!writeFile(path, bytesOf(QDir(goldenDir()).filePath(name))))
        qFatal("cannot copy %s", qPrintable(name));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Whether the file still opens in SQLCipher 3's format, with whichever key opens it.
bool opensAsLegacy(const QString& path) {
    return opensWithKey(path, DataFile::key(), CipherFormat::Legacy) ||
           opensWithKey(path, FileKey::forFile(path, kPassword, FileKey::Strength::Legacy),
                        CipherFormat::Legacy);
}

// Everything the golden file of `version` was made with is there, exactly.
void checkContent(Stores& s, int version) {
    const bool lines = version >= 3, credit = version >= 4, together = version >= 5,
               closed = version >= 6;
    const Result<Journal> j = s.journal.loadJournal();
    QVERIFY2(j.ok(), qPrintable(j.error()));
    QCOMPARE(j->size(), qsizetype(std::size(kEntries)));
    for (qsizetype row = 0; row < j->size(); ++row) {
        const GoldenEntry& e = kEntries[row];
        const JournalEntry got = j->entry(row);
        QCOMPARE(got.time, QString::fromLatin1(e.time));
        QCOMPARE(got.kind, kindText(e.kind));
        QCOMPARE(got.item, QString::fromUtf8(e.item));
        QCOMPARE(j->cents(row), e.cents);
        QCOMPARE(got.remark, QString::fromUtf8(e.remark));
        QCOMPARE(got.quantity, lines ? QString::fromUtf8(e.quantity) : QString());
        QCOMPARE(got.unit, lines ? QString::fromUtf8(e.unit) : QString());
        QCOMPARE(got.price, lines ? QString::fromUtf8(e.price) : QString());
        QCOMPARE(got.party, credit ? QString::fromUtf8(e.party) : QString());
        QCOMPARE(got.credit, credit && e.onCredit ? QStringLiteral("1") : QString());
        QCOMPARE(Credit::paidCents(got.paid.toUtf8()),
                 (credit ? e.paidCents : 0) + (together ? e.paidTogether : 0));
    }
    QCOMPARE(j->totalCents(), kTotalCents);
    QCOMPARE(j->kindTotals().buyCents(), kBuyCents);
    QCOMPARE(j->kindTotals().sellCents(), kSellCents);
    QCOMPARE(s.journal.journalTotalCents().value(), kTotalCents);
    QCOMPARE(s.names.itemNames(EntryKind::Buy).value(), kBuyNames);
    QCOMPARE(s.names.itemNames(EntryKind::Sell).value(), kSellNames);
    ItemNameStore parties(s.session, ItemNameStore::Names::Parties);
    QCOMPARE(parties.itemNames(EntryKind::Sell).value(),
             credit ? QStringList{QStringLiteral("王记")} : QStringList());
    QCOMPARE(parties.itemNames(EntryKind::Buy).value(),
             credit ? QStringList{QStringLiteral("供应商'甲'")} : QStringList());
    const std::optional<DayClose::Close> close = CloseStore(s.session).close(kClosedDay).value();
    QCOMPARE(close.has_value(), closed);
    if (close) {
        QCOMPARE(close->figures.entries, 2);
        QCOMPARE(close->figures.net(), 750);
        QCOMPARE(close->counted, std::optional<qint64>(10750));
        QCOMPARE(close->expected(), 10750);
        QCOMPARE(close->note, QStringLiteral("早市'现金'"));
        QVERIFY(close->stands());
    }
    QVERIFY(s.options.flag(QStringLiteral("booladd")).value());
    QVERIFY(!s.options.flag(QStringLiteral("boolbuy")).value());
}

} // namespace

class TestGolden : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The built-in database password, as a user who never set one has it.
        qunsetenv("QUILLORY_DB_KEY");
        const QByteArray out = qgetenv("QUILLORY_WRITE_GOLDEN");
        if (out.isEmpty())
            return;
        const QDir dir(QString::fromLocal8Bit(out));
        writeGolden(dir.filePath("v6-builtin-key.hdb"), QString());
        writeGolden(dir.filePath("v6-password.hdb"), kPassword);
    }

    // Version 1 files are SQLCipher 3's; the first logon converts them, after a copy of the
    // file as it was is kept, and every later logon opens the converted file.
    void filesLogOnWithTheirPasswordOnly_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        for (const char* version : {"v1", "v2", "v3", "v4", "v5", "v6"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, built-in key").arg(version)))
                << QStringLiteral("%1-builtin-key.hdb").arg(version) << QString();
            QTest::newRow(qPrintable(QStringLiteral("%1, password").arg(version)))
                << QStringLiteral("%1-password.hdb").arg(version) << kPassword;
        }
    }
    void filesLogOnWithTheirPasswordOnly() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString path = copyOf(dir, name);
        const QByteArray original = bytesOf(path);
        const bool converts = name.startsWith(QLatin1String("v1"));
        QCOMPARE(DataFile::opensWith(path, DataFile::key()), password.isEmpty());
        for (int logon = 0; logon < 2; ++logon) {
            Stores s(path, DataFile::key());
            for (const QString& wrong : {QStringLiteral("x"), QStringLiteral("金库2025")})
                QCOMPARE(s.logon.checkLogon(wrong).value(), false);
            if (!password.isEmpty())
                QCOMPARE(s.logon.checkLogon(QString()).value(), false);
            const Result<bool> in = s.logon.checkLogon(password);
            QVERIFY2(in.ok(), qPrintable(in.error()));
            QVERIFY(in.value());
            QVERIFY2(s.logon.logonNotice().isEmpty(), qPrintable(s.logon.logonNotice()));
            checkContent(s, versionOf(name));
        }
        // Converted: in the current format, and keyed with the current derivation.
        QVERIFY(!opensAsLegacy(path));
        const QStringList copies =
            QDir(DataFile::safetyCopyFolder(path)).entryList({"data-*-convert.hdb"});
        QCOMPARE(copies.size(), converts ? 1 : 0);
        if (converts)
            QCOMPARE(bytesOf(QDir(DataFile::safetyCopyFolder(path)).filePath(copies[0])), original);
        else
            QCOMPARE(bytesOf(path), original); // nothing to convert, nothing written
    }

    // A damaged first page fails every key as a wrong password does; in either format the
    // pages after it tell the right password that the file is damaged. A wrong password is
    // told no more than before.
    void damagedFirstPageIsToldToTheRightPasswordOnly_data() {
        filesLogOnWithTheirPasswordOnly_data();
    }
    void damagedFirstPageIsToldToTheRightPasswordOnly() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QTemporaryDir dir;
        const QString path = copyOf(dir, name);
        QVERIFY(damagePage(path, 1, name.startsWith(QLatin1String("v1")) ? 1024 : 4096));
        const QByteArray damaged = bytesOf(path);
        Stores s(path, DataFile::key());
        // A file without a password opens for anyone: whatever is typed is told.
        for (const QString& wrong : {QStringLiteral("金库2025"), QString()}) {
            if (wrong == password)
                continue;
            const Result<bool> in = s.logon.checkLogon(wrong);
            QCOMPARE(s.logon.firstPageDamaged(), password.isEmpty());
            QCOMPARE(in.ok(), !password.isEmpty());
        }
        const Result<bool> in = s.logon.checkLogon(password);
        QVERIFY(!in);
        QVERIFY(s.logon.firstPageDamaged());
        QVERIFY2(in.error().contains(QStringLiteral("已损坏")), qPrintable(in.error()));
        QCOMPARE(bytesOf(path), damaged);
    }

    // From version 5 on, a change of several entries at once is one step: the payment made
    // against two entries together is undone and redone by one command. From version 6 on,
    // the saves and the reopening of a day's close come before it, each a step.
    void aChangeOfSeveralEntriesStaysOneStep() {
        for (const char* version : {"v5", "v6"}) {
            QTemporaryDir dir;
            Stores s(copyOf(dir, QStringLiteral("%1-builtin-key.hdb").arg(version)),
                     DataFile::key());
            QVERIFY(s.logon.checkLogon(QString()).value());
            const auto paid = [&] {
                QList<qint64> cents;
                const Journal j = s.journal.loadJournal().value();
                for (qsizetype row = 0; row < j.size(); ++row)
                    cents.append(Credit::paidCents(j.entry(row).paid.toUtf8()));
                return cents;
            };
            if (versionOf(QString::fromLatin1(version)) >= 6) {
                for (const char* step : {"结账", "重新打开", "结账"})
                    QCOMPARE(s.changes.undo()->message,
                             QStringLiteral("已撤销：%1 2026-01-05 的日结").arg(step));
                QCOMPARE(CloseStore(s.session).close(kClosedDay).value(), std::nullopt);
            }
            const Result<ChangeLog::Step> undone = s.changes.undo();
            QVERIFY2(undone.ok(), qPrintable(undone.error()));
            QCOMPARE(undone->message,
                     QStringLiteral("已撤销：付款 卖出 梨 1234567.89 元等 2 条记录"));
            QCOMPARE(paid(), (QList<qint64>{0, 0, 0, 56789, 0}));
            QCOMPARE(s.changes.redo()->entries.size(), std::size_t(2));
            QCOMPARE(paid(), (QList<qint64>{0, 0, 2, 56800, 0}));
        }
    }

    // Every earlier version's file restores into a new data file, its password asked for
    // when it has one, with every entry and exact sum it was made with; the restored file
    // backs up again, so its values are all the program's own.
    void everyGoldenFileRestoresAndBacksUp_data() { filesLogOnWithTheirPasswordOnly_data(); }
    void everyGoldenFileRestoresAndBacksUp() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QTemporaryDir dir;
        QVERIFY(DataFile::create(DataFile::pathIn(dir.path()), DataFile::key()).ok());
        Stores s(DataFile::pathIn(dir.path()), DataFile::key());
        QVERIFY(s.logon.checkLogon(QString()).value());
        int asked = 0;
        const Status restored = s.files.restoreFrom(QDir(goldenDir()).filePath(name), [&] {
            ++asked;
            return std::optional<QString>(password);
        });
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
        QCOMPARE(asked, password.isEmpty() ? 0 : 1);
        if (!password.isEmpty()) {
            s.session.close();
            QVERIFY(s.logon.checkLogon(password).value());
        }
        checkContent(s, versionOf(name));
        const Status backedUp = s.files.backupTo(dir.filePath("databak.hdb"));
        QVERIFY2(backedUp.ok(), qPrintable(backedUp.error()));
    }

    void passwordFileRestoresIntoAnotherFolderWithItsPassword() {
        QTemporaryDir dir;
        QVERIFY(DataFile::create(DataFile::pathIn(dir.path()), DataFile::key()).ok());
        Stores s(DataFile::pathIn(dir.path()), DataFile::key());
        QVERIFY(s.logon.checkLogon(QString()).value());
        int asked = 0;
        const Status restored =
            s.files.restoreFrom(QDir(goldenDir()).filePath("v1-password.hdb"), [&] {
                ++asked;
                return std::optional<QString>(kPassword);
            });
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
        QCOMPARE(asked, 1);
        checkContent(s, 1);
    }

    // The password's key is Argon2id with the engine's salt: 3 passes over 64 MiB with one
    // lane now, 2 passes (libsodium's interactive limits) for files of version 1. The key
    // carries the salt after it. The expected keys were computed with the reference argon2
    // program, not with the code under test:
    //   echo -n 金库2026 | argon2 QuilloryGolden16 -id -t 3 -m 16 -p 1 -l 32 -r
    void passwordKeyIsArgon2idOfThePasswordAndTheSalt_data() {
        QTest::addColumn<FileKey::Strength>("strength");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("current, t=3") << FileKey::Strength::Current
                                      << QByteArrayLiteral("e038d5d6c7e4abbfe1dc8af22636ef68"
                                                           "151c52c32093f287c12b843507874fba");
        QTest::newRow("version 1, t=2") << FileKey::Strength::Legacy
                                        << QByteArrayLiteral("049a1d79f7e5ea15ec0d834c1e482287"
                                                             "e25e270a361c994e8318e8b1930c0b8d");
    }
    void passwordKeyIsArgon2idOfThePasswordAndTheSalt() {
        QFETCH(FileKey::Strength, strength);
        QFETCH(QByteArray, key);
        const QByteArray salt = QByteArrayLiteral("QuilloryGolden16");
        const QByteArray made = FileKey::forPassword(kPassword, salt, strength);
        QCOMPARE(made, "x'" + key + salt.toHex() + "'");
        QVERIFY(FileKey::forPassword(kPassword, QByteArrayLiteral("short"), strength).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGolden)
#include "tst_golden.moc"
