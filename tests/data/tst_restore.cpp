// A restore source comes from outside: the program reads it with the engine's defences,
// refuses what its own files never hold, and puts in place only a file it wrote itself
// from the source's rows. Files of the earlier format (SQLCipher 3) restore too, and land
// in the current one.

#include "DataFile.h"
#include "FileKey.h"
#include "FileOperations.h"
#include "Files.h"
#include "Fixture.h"
#include "KillAt.h"
#include "Schema.h"
#include "Sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray randomSalt() {
    QByteArray salt(16, Qt::Uninitialized);
    for (char& c : salt)
        c = char(QRandomGenerator::global()->bounded(256));
    return salt;
}

// A data file in SQLCipher 3's format, as earlier versions wrote it, with `entries` entries
// of 0.01 to n/100 alternately bought and sold. Keyed with the setting, or with the
// password the way earlier versions derived its key.
QString legacyFile(const QString& path, int entries, const QString& password = {}) {
    const QByteArray key = password.isEmpty() ? ProgramDir::key()
                                              : FileKey::forPassword(password, randomSalt(),
                                                                     FileKey::Strength::Legacy);
    writeFile(path, QByteArray());
    auto db = Db::openExisting(path, key, CipherFormat::Legacy);
    Transaction tx(*db);
    db->exec("CREATE TABLE tb_jy (id INTEGER PRIMARY KEY, Ptime TEXT NOT NULL, Plx TEXT, "
             "Pname TEXT, Pcon TEXT, Pbz TEXT);"
             "CREATE TABLE tb_buy (buy TEXT); CREATE TABLE tb_sell (sell TEXT);"
             "CREATE TABLE tb_pwd (pwd TEXT); CREATE TABLE tb_sysinf (syskey TEXT, sysvalue TEXT);"
             "INSERT INTO tb_buy VALUES ('苹果'); INSERT INTO tb_sell VALUES ('梨');"
             "INSERT INTO tb_sysinf VALUES ('booladd', '1'), ('boolbuy', '0'), "
             "('datapath', '/bak/databak.hdb'); PRAGMA user_version = 1");
    Stmt pwd(*db, "INSERT INTO tb_pwd VALUES (?1)");
    pwd.bind(1, password.isEmpty() ? QStringLiteral("*initmark*") : Password::hash(password))
        .step();
    Stmt add(*db, "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) VALUES "
                  "('2025-06-01 08:00:00', ?1, '苹果', ?2, '')");
    for (int i = 1; i <= entries; ++i) {
        add.bind(1, i % 2 ? QStringLiteral("买入") : QStringLiteral("卖出"))
            .bind(2, QStringLiteral("%1.%2").arg(i / 100).arg(i % 100, 2, 10, QLatin1Char('0')))
            .step();
        add.reset();
    }
    tx.commit();
    return path;
}

// Every value of every table of a file, in row order, each with its kind (quote() tells a
// text '1' from the number 1 and Null from ''): the tables and columns are the file's
// own, so a column the program adds later is compared without a change here.
QMap<QString, QStringList> everyValue(Db& db) {
    QMap<QString, QStringList> values;
    Stmt tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (tables.step()) {
        const QString table = tables.text(0);
        QStringList columns;
        Stmt info(db, qPrintable(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (info.step())
            columns << QStringLiteral("quote(%1)").arg(info.text(1));
        Stmt rows(db, qPrintable(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                     .arg(columns.join(QStringLiteral(" || '|' || ")), table)));
        while (rows.step())
            values[table] << rows.text(0);
    }
    return values;
}

// Puts a row into every table of the program's, with a value of each kind a column may
// hold: Null where the program writes it, texts with quotes, full-width characters and a
// leading U+FEFF (which Qt's decoding of UTF-8 drops), integers in the change log.
void fillEveryTable(Db& db) {
    db.exec("INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (3, '2026-01-02 "
            "10:00:00', '买入', '面''粉', '12.50', NULL);"
            "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (4, '2026-01-02 "
            "10:00:01', '买入', char(65279) || 'a', "
            "'1.00', char(65279) || '注');"
            "INSERT INTO tb_buy VALUES (char(65279) || '面粉');"
            "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (7, '2026-01-03 "
            "11:30:05', '卖出', NULL, '0.10', '备　注');"
            "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz, Pqty, Punit, Pprice) VALUES (8, "
            "'2026-01-03 11:30:06', '买入', '大米', '160.00', NULL, '2.5', '袋', '64.00');"
            "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pparty, Pcredit, Ppaid) VALUES (9, "
            "'2026-01-03 11:30:07', '卖出', '大米', '50.00', '张三', 1, "
            "'[[\"2026-01-04 09:00:00\",2000]]');"
            "INSERT INTO tb_buy VALUES ('面粉'); INSERT INTO tb_buy VALUES ('大米');"
            "INSERT INTO tb_sell VALUES ('馒头');"
            "UPDATE tb_sysinf SET sysvalue = '1' WHERE syskey = 'boolbuy';"
            "UPDATE tb_sysinf SET sysvalue = char(65279) || '/备份/databak.hdb' WHERE syskey = "
            "'datapath';"
            "INSERT INTO tb_sysinf VALUES ('boolbalance', '1'), ('autobak', '0'), "
            "('autobakdir', '/media/u盘/备份');"
            "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, was_kind, "
            "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, "
            "now_amount, now_remark) VALUES (1, '2026-01-02 10:00:00', 'add', 3, NULL, 2, 0, NULL, "
            "NULL, NULL, NULL, NULL, 1, '2026-01-02 10:00:00', '买入', '面''粉', '12.50', NULL);"
            "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, was_kind, "
            "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, "
            "now_amount, now_remark) VALUES (2, '2026-01-02 10:01:00', 'delete', 5, NULL, 0, 1, "
            "'2026-01-01 09:00:00', '卖出', '馒头', '3.00', 'x', 0, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, was_kind, "
            "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, "
            "now_amount, now_remark) VALUES (4, '2026-01-02 10:02:00', 'undo', 3, 1, NULL, 1, "
            "'2026-01-02 10:00:00', '买入', '面''粉', '12.50', NULL, 0, NULL, NULL, NULL, NULL, "
            "NULL);"
            "INSERT INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) VALUES (5, '2026-01-01 "
            "09:00:00', '卖出', '馒头', '3.00', 'x', "
            "'2026-01-02 10:01:00');"
            "INSERT INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) VALUES (6, NULL, NULL, "
            "NULL, NULL, NULL, '2026-01-02 10:03:00');");
}

// The exact sums of 0.01 .. n/100: odd ones bought, even ones sold.
qint64 buyCents(int n) {
    qint64 s = 0;
    for (int i = 1; i <= n; i += 2)
        s += i;
    return s;
}

} // namespace

class TestRestore : public QObject {
    Q_OBJECT
private slots:
    // What the program runs on, as --version names it.
    void engineIsSqlCipher461OrNewer() {
        static const QRegularExpression named(
            QStringLiteral("^SQLCipher (\\d+\\.\\d+\\.\\d+)\\S* \\w+, SQLite (\\S+)$"));
        const QRegularExpressionMatch m = named.match(DataFile::engineVersion());
        QVERIFY2(m.hasMatch(), qPrintable(DataFile::engineVersion()));
        QVERIFY(QVersionNumber::fromString(m.captured(1)) >= QVersionNumber(4, 6, 1));
        QVERIFY(QVersionNumber::fromString(m.captured(2)) >= QVersionNumber(3, 46, 1));
    }

    // Each source is a sound backup changed by one statement of another program's.
    void craftedSourcesAreRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("why");
        QTest::newRow("trigger") << "CREATE TRIGGER wipe AFTER INSERT ON tb_jy BEGIN "
                                    "DELETE FROM tb_jy WHERE id <> new.id; END"
                                 << "有触发器 wipe";
        QTest::newRow("view") << "CREATE VIEW v AS SELECT * FROM tb_jy"
                              << "有视图 v";
        QTest::newRow("extra table") << "CREATE TABLE notes (t TEXT)"
                                     << "不属于本软件的表或索引 notes";
        QTest::newRow("extra index") << "CREATE INDEX names ON tb_buy (buy)"
                                     << "不属于本软件的表或索引 names";
        QTest::newRow("journal without row ids")
            << "DROP TABLE tb_jy; CREATE TABLE tb_jy (id INTEGER PRIMARY KEY, Ptime TEXT NOT "
               "NULL, Plx TEXT, Pname TEXT, Pcon TEXT, Pbz TEXT) WITHOUT ROWID"
            << "表 tb_jy 没有行号";
        QTest::newRow("password row Null") << "UPDATE tb_pwd SET pwd = NULL"
                                           << "登陆密码记录是空值";
        QTest::newRow("password in plain text") << "UPDATE tb_pwd SET pwd = 'abc'"
                                                << "既不是密码摘要";
        QTest::newRow("time stamp of another form")
            << "UPDATE tb_jy SET Ptime = '2026/1/2 10:00' WHERE id = 2"
            << "第 2 号记录的时间不是本软件写的格式";
        QTest::newRow("amount as a blob") << "UPDATE tb_jy SET Pcon = x'00ff' WHERE id = 1"
                                          << "第 1 号记录的金额不是文本";
        QTest::newRow("time of no real day") << "UPDATE tb_jy SET Ptime = '2026-02-30 10:00:00'"
                                             << "第 1 号记录的时间不是本软件写的格式";
        QTest::newRow("time of no real hour") << "UPDATE tb_jy SET Ptime = '2026-02-28 25:61:00'"
                                              << "第 1 号记录的时间不是本软件写的格式";
        QTest::newRow("item name as a blob") << "INSERT INTO tb_sell VALUES (x'2a')"
                                             << "卖出品名中第 1 个名称不是文本";
        QTest::newRow("change of no known kind")
            << "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, "
               "was_kind, was_item, was_amount, was_remark, now_there, now_time, now_kind, "
               "now_item, now_amount, now_remark) VALUES (1, '2026-01-02 10:00:00', 'erase', 1, "
               "NULL, 0, 1, "
               "NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL)"
            << "第 1 条修改记录的操作不是本软件记下的操作";
        QTest::newRow("change of no undo state")
            << "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, "
               "was_kind, was_item, was_amount, was_remark, now_there, now_time, now_kind, "
               "now_item, now_amount, now_remark) VALUES (1, '2026-01-02 10:00:00', 'add', 1, "
               "NULL, 5, 0, "
               "NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL)"
            << "第 1 条修改记录的撤销状态不是本软件记下的撤销状态";
        QTest::newRow("change naming a text entry")
            << "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, "
               "was_kind, was_item, was_amount, was_remark, now_there, now_time, now_kind, "
               "now_item, now_amount, now_remark) VALUES (1, '2026-01-02 10:00:00', 'add', 'one', "
               "NULL, 0, 0, "
               "NULL, NULL, NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL)"
            << "第 1 条修改记录的记录号不是整数";
        QTest::newRow("binned entry with no deletion time")
            << "INSERT INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) VALUES (9, NULL, "
               "NULL, NULL, NULL, NULL, 'gestern')"
            << "回收站中第 9 号记录的删除时间不是本软件写的格式";
        // A put-back writes the bin's values into the journal, whose rules they must
        // follow, or every later backup would be refused; the log's are checked as far as
        // an undo needs them.
        QTest::newRow("change whose entry was there twice")
            << "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, "
               "was_kind, was_item, was_amount, was_remark, now_there, now_time, now_kind, "
               "now_item, now_amount, now_remark) VALUES (1, '2026-01-02 10:00:00', 'add', 1, "
               "NULL, 0, 0, "
               "NULL, NULL, NULL, NULL, NULL, 2, NULL, NULL, NULL, NULL, NULL)"
            << "第 1 条修改记录的修改后是否存在既不是 0 也不是 1";
        QTest::newRow("binned entry with a time of another form")
            << "INSERT INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) VALUES (9, 'NaN', "
               "'买入', 'x', '1.00', NULL, "
               "'2026-01-02 10:00:00')"
            << "回收站中第 9 号记录的时间不是本软件写的格式";
        // The engine numbers a new row one above the largest: there is none above this.
        QTest::newRow("entry numbered 2^63-1")
            << "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (9223372036854775807, "
               "'2026-01-02 10:00:00', '买入', "
               "'x', '1.00', NULL)"
            << "第 9223372036854775807 号记录的编号超出了本软件使用的范围";
        QTest::newRow("entry numbered 0")
            << "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (0, '2026-01-02 "
               "10:00:00', '买入', 'x', '1.00', NULL)"
            << "第 0 号记录的编号超出了本软件使用的范围";
        QTest::newRow("change naming entry 2^63-1")
            << "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, "
               "was_kind, was_item, was_amount, was_remark, now_there, now_time, now_kind, "
               "now_item, now_amount, now_remark) VALUES (1, '2026-01-02 10:00:00', 'add', "
               "9223372036854775807, "
               "NULL, 0, 0, NULL, NULL, NULL, NULL, NULL, 1, '2026-01-02 10:00:00', '买入', 'x', "
               "'1.00', NULL)"
            << "第 1 条修改记录的记录号超出了本软件使用的范围";
        QTest::newRow("quantity of no number") << "UPDATE tb_jy SET Pqty = '约3' WHERE id = 1"
                                               << "第 1 号记录的数量不是本软件写的数量";
        QTest::newRow("unit price of five decimals")
            << "UPDATE tb_jy SET Pprice = '1.23456' WHERE id = 2"
            << "第 2 号记录的单价不是本软件写的单价";
        QTest::newRow("payments of no known form")
            << "UPDATE tb_jy SET Pcredit = 1, Ppaid = '[[\"2026-01-02\",5]]' WHERE id = 1"
            << "第 1 号记录的付款不是本软件写的付款记录";
        QTest::newRow("credit neither 0 nor 1") << "UPDATE tb_jy SET Pcredit = 2 WHERE id = 1"
                                                << "第 1 号记录的赊账既不是 0 也不是 1";
        // What the change log holds of the shop's columns follows the journal's rules: an
        // undo would write it back into an entry.
        QTest::newRow("a change's quantity the program never writes")
            << "INSERT INTO tb_log (seq, at, op, entry, state, was_there, now_there, was_qty) "
               "VALUES (1, '2026-01-02 10:00:00', 'edit', 1, 0, 1, 1, '-5')"
            << "第 1 条修改记录的修改前的数量不是本软件写的数量";
        QTest::newRow("a change's payments the program never writes")
            << "INSERT INTO tb_log (seq, at, op, entry, state, was_there, now_there, now_paid) "
               "VALUES (1, '2026-01-02 10:00:00', 'edit', 1, 0, 1, 1, 'garbage')"
            << "第 1 条修改记录的修改后的付款不是本软件写的付款记录";
        QTest::newRow("payments above their entry")
            << "UPDATE tb_jy SET Pcredit = 1, Ppaid = '[[\"2026-01-02 12:00:00\",101]]' "
               "WHERE id = 1"
            << "第 1 号记录的付款合计 1.01 元超过了它所付的金额";
        QTest::newRow("10,000 payments of 10^15 cents")
            << "UPDATE tb_jy SET Pcredit = 1, Ppaid = '[' || (WITH RECURSIVE n(i) AS (SELECT 1 "
               "UNION ALL SELECT i + 1 FROM n WHERE i < 10000) SELECT group_concat("
               "'[\"2026-01-02 12:00:00\",1000000000000000]') FROM n) || ']' WHERE id = 2"
            << "第 2 号记录的付款合计超出了本软件使用的范围";
        QTest::newRow("a close of 2^63-1 sold")
            << "INSERT INTO tb_close VALUES (1, '2026-01-02', 1, 0, 9223372036854775807, 0, 0, "
               "0, 0, 0, 0, NULL, 0, '', '2026-01-02 20:00:00', NULL)"
            << "日结中第 1 条的卖出超出了本软件使用的范围";
        QTest::newRow("a close with cash counted below nothing")
            << "INSERT INTO tb_close VALUES (1, '2026-01-02', 1, 0, 200, 0, 0, 0, 0, 0, 0, NULL, "
               "-5, '', '2026-01-02 20:00:00', NULL)"
            << "日结中第 1 条的实点现金超出了本软件使用的范围";
        QTest::newRow("option neither 0 nor 1")
            << "UPDATE tb_sysinf SET sysvalue = 'yes' WHERE syskey = 'boolbuy'"
            << "选项 boolbuy 的值既不是 0 也不是 1";
    }
    void craftedSourcesAreRefused() {
        QFETCH(QString, sql);
        QFETCH(QString, why);
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        p.addRaw(QStringLiteral("2026-01-02 11:00:00"), kSell, QStringLiteral("2.00"));
        QVERIFY(p.store().files.backupTo(source));
        Db::openExisting(source, ProgramDir::key())->exec(qPrintable(sql));
        p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kBuy, QStringLiteral("100.00"));
        p.store().session.close();
        const QByteArray before = bytesOf(p.dataPath()), sourceBytes = bytesOf(source);

        const Status restored = p.store().files.restoreFrom(source);
        QVERIFY(!restored);
        QVERIFY2(restored.error().startsWith(QStringLiteral("数据恢复失败：")) &&
                     restored.error().contains(why),
                 qPrintable(restored.error()));
        QCOMPARE(bytesOf(p.dataPath()), before);
        QCOMPARE(bytesOf(source), sourceBytes);
        QCOMPARE(QDir(p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(p.store().files.safetyCopyFolder()));
    }

    // A source is judged before it is copied: a pipe would hang the restore for ever
    // behind its busy box, /dev/zero would fill the disk, a large file of zeros would be
    // copied for seconds only to ask for a password.
    void sourcesThatAreNoDataFileAreRefusedBeforeTheyAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("pipe") << "fifo"
                              << "它不是一个普通文件";
        QTest::newRow("device") << "/dev/zero"
                                << "它不是一个普通文件";
        QTest::newRow("empty file") << "empty"
                                    << "它是空的";
        QTest::newRow("not whole pages") << "1000 bytes"
                                         << "它的大小不是整页";
        QTest::newRow("plain database") << "plain"
                                        << "它是没有加密的数据库";
        QTest::newRow("1 GB of zeros, sparse") << "sparse"
                                               << "它的开头全是零";
    }
    void sourcesThatAreNoDataFileAreRefusedBeforeTheyAreRead() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        ProgramDir p;
        QTemporaryDir scratch;
        QString source = scratch.filePath("b.hdb");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        else if (kind.startsWith(QLatin1Char('/')))
            source = kind;
        else if (kind == QLatin1String("empty"))
            QVERIFY(writeFile(source, QByteArray()));
        else if (kind == QLatin1String("1000 bytes"))
            QVERIFY(writeFile(source, QByteArray(1000, 'x')));
        else if (kind == QLatin1String("plain"))
            QVERIFY(writeFile(source, QByteArray("SQLite format 3") + QByteArray(4081, '\0')));
        else {
            QFile sparse(source);
            QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(1) << 30));
        }
        p.store().session.close();
        const QByteArray before = bytesOf(p.dataPath());
        QElapsedTimer clock;
        clock.start();
        const Status s = p.store().files.restoreFrom(source, [] {
            QTest::qFail("a password was asked for", __FILE__, __LINE__);
            return std::optional<QString>();
        });
        QVERIFY(clock.elapsed() < 2000);
        QVERIFY(!s);
        QVERIFY2(s.error().startsWith(QStringLiteral("数据恢复失败：%1 不能使用：").arg(source)) &&
                     s.error().contains(why),
                 qPrintable(s.error()));
        QCOMPARE(bytesOf(p.dataPath()), before);
        QCOMPARE(QDir(p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
    }

    // A file of SQLCipher in settings the program never uses opens with no key it knows,
    // so a password is asked for; no password opens it, and the user learns that it may
    // be no backup of this program at all.
    void fileInOtherCipherSettingsMayBeNoBackup_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("page size") << QByteArray("PRAGMA cipher_page_size = 1024");
        QTest::newRow("key derivation") << QByteArray("PRAGMA kdf_iter = 1000");
        QTest::newRow("no page codes") << QByteArray("PRAGMA cipher_use_hmac = OFF");
    }
    void fileInOtherCipherSettingsMayBeNoBackup() {
        QFETCH(QByteArray, setting);
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        {
            auto db = Db::create(source, "x'" + QByteArray(64, 'a') + "'");
            db->exec(setting.constData());
            db->exec("CREATE TABLE tb_jy (id INTEGER PRIMARY KEY); INSERT INTO tb_jy VALUES (1)");
        }
        int asked = 0;
        const Status s = p.store().files.restoreFrom(source, [&] {
            ++asked;
            return std::optional<QString>(QStringLiteral("whatever"));
        });
        QCOMPARE(asked, 1);
        QCOMPARE(s.error(),
                 QStringLiteral("数据恢复失败：备份文件的密码不正确，或者它不是本软件做的备份"));
    }

    // A restore given up while its source is copied ends there: the data file as it was,
    // nothing left beside it, and the user told that nothing changed.
    void cancelledRestoreChangesNothing() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(p.store().files.backupTo(source));
        p.addRaw(QStringLiteral("2026-01-02 11:00:00"), kBuy, QStringLiteral("2.00"));
        p.store().session.close();
        const QByteArray before = bytesOf(p.dataPath());
        const std::atomic<bool> cancel{true};
        const Status s = p.store().files.restoreFrom(source, {}, &cancel);
        QCOMPARE(s.error(), QStringLiteral("已取消数据恢复，数据没有改变。"));
        QVERIFY(p.store().files.cancelled());
        QCOMPARE(bytesOf(p.dataPath()), before);
        QCOMPARE(QDir(p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
        QVERIFY(p.store().files.restoreFrom(source));
        QVERIFY(!p.store().files.cancelled());
    }

    // Before anything is replaced the restore says what it changes: how many entries each
    // side holds and the newest one's day, the current entries the backup lacks as they are
    // now (added or changed since), and whether the backup's password will be asked. No keeps
    // the file as it was, and leaves nothing beside it.
    void restoreSaysWhatItChangesFirst_data() {
        QTest::addColumn<QString>("since"); // done after the backup
        QTest::addColumn<QString>("question");
        const QString head =
            QStringLiteral("当前数据有 %1，备份中有 2 条（最近一条 2026-01-03）；");
        QTest::newRow("nothing") << ""
                                 << head.arg("2 条记录（最近一条 2026-01-03）") +
                                        "当前数据中有 0 条记录不在备份中。是否还原？";
        QTest::newRow("added") << "INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (9, "
                                  "'2026-02-01 08:00:00', '卖出', "
                                  "'面', '5.00', '')"
                               << head.arg("3 条记录（最近一条 2026-02-01）") +
                                      "当前数据中有 1 条记录不在备份中。是否还原？";
        QTest::newRow("amount changed") << "UPDATE tb_jy SET Pcon = '1.01' WHERE id = 1"
                                        << head.arg("2 条记录（最近一条 2026-01-03）") +
                                               "当前数据中有 1 条记录不在备份中。是否还原？";
        QTest::newRow("remark set") << "UPDATE tb_jy SET Pbz = NULL WHERE id = 2"
                                    << head.arg("2 条记录（最近一条 2026-01-03）") +
                                           "当前数据中有 1 条记录不在备份中。是否还原？";
        QTest::newRow("deleted, another added")
            << "DELETE FROM tb_jy; INSERT INTO tb_jy (id, Ptime, Plx, Pname, Pcon, Pbz) VALUES (7, "
               "'2025-12-31 08:00:00', '买入', "
               "'米', '3.00', '')"
            << head.arg("1 条记录（最近一条 2025-12-31）") +
                   "当前数据中有 1 条记录不在备份中。是否还原？";
        QTest::newRow("all deleted")
            << "DELETE FROM tb_jy"
            << head.arg("0 条记录") + "当前数据中有 0 条记录不在备份中。是否还原？";
        QTest::newRow("backup with a password")
            << "password"
            << head.arg("2 条记录（最近一条 2026-01-03）") +
                   "当前数据中有 0 条记录不在备份中。还原后需使用备份时的登陆密码。"
                   "是否还原？";
    }
    void restoreSaysWhatItChangesFirst() {
        QFETCH(QString, since);
        QFETCH(QString, question);
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        p.addRaw(QStringLiteral("2026-01-03 10:00:00"), kSell, QStringLiteral("2.00"));
        QVERIFY(p.store().files.backupTo(source));
        if (since == QLatin1String("password"))
            Db::openExisting(source, ProgramDir::key())
                ->exec("UPDATE tb_pwd SET pwd = '$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHRzYWx0"
                       "$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaA'");
        else if (!since.isEmpty())
            p.exec(since.toUtf8());
        p.store().session.close();
        const QByteArray before = bytesOf(p.dataPath());
        QStringList asked;
        const auto answer = [&](bool yes) {
            return [&asked, yes](const FileOperations::Preview& preview) {
                asked << preview.question();
                return yes;
            };
        };
        const Status no = p.store().files.restoreFrom(source, {}, nullptr, answer(false));
        QCOMPARE(asked, QStringList{question});
        QCOMPARE(no.error(), QStringLiteral("已取消数据恢复，数据没有改变。"));
        QCOMPARE(bytesOf(p.dataPath()), before);
        QCOMPARE(QDir(p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(p.store().files.safetyCopyFolder()));
        QVERIFY(p.store().files.restoreFrom(source, {}, nullptr, answer(true)));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(p.store().journal.journalTotalCents().value(), 300);
    }

    // A backup of another book, made on another PC with copies going to a folder of that
    // PC's, brings its entries, not its identity nor its folder: this book's copies go on
    // where they went, as its own, and the question says so. A data file that does not read
    // (restored from the logon) takes the backup's identity.
    void restoreKeepsThisMachinesBookAndCopyFolder() {
        ProgramDir p, other(ProgramDir::Salt::Fresh);
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        QVERIFY(p.store().options.setAutoBackupFolder(QStringLiteral("/media/mine")));
        const QString id = p.store().options.bookId().value();
        QVERIFY(other.store().options.setAutoBackupFolder(QStringLiteral("/etc")));
        const QString otherId = other.store().options.bookId().value();
        other.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(other.store().files.backupTo(source));
        QString asked;
        const auto answer = [&](const FileOperations::Preview& preview) {
            asked = preview.question();
            return true;
        };
        QVERIFY(p.store().files.restoreFrom(source, {}, nullptr, answer));
        QVERIFY2(asked.contains(QStringLiteral("备份中的自动备份目录 /etc 不会沿用，本机的自动备份"
                                               "仍在 /media/mine。")),
                 qPrintable(asked));
        QCOMPARE(p.store().journal.journalTotalCents().value(), 100);
        QCOMPARE(p.store().options.autoBackupFolder().value(), QStringLiteral("/media/mine"));
        QCOMPARE(p.store().options.bookId().value(), id);
        p.store().session.close();
        QVERIFY(damagePage(p.dataPath(), 1));
        QVERIFY(p.store().files.restoreFrom(source, {}, nullptr, answer));
        QCOMPARE(p.store().options.bookId().value(), otherId);
        QCOMPARE(p.store().options.autoBackupFolder().value(), QString());
    }

    // An earlier program wrote a time stamp in another form: the conversion keeps it as it
    // was (no entry is lost), and says what it means. A backup is refused, since its
    // restore would be, until the entry is given a day; then it works.
    void conversionKeepsATimeStampOfAnotherForm() {
        QTemporaryDir program, elsewhere;
        const QString path = legacyFile(DataFile::pathIn(program.path()), 10, QString());
        Db::openExisting(path, ProgramDir::key(), CipherFormat::Legacy)
            ->exec("UPDATE tb_jy SET Ptime = '2026/1/2 10:00' WHERE rowid = 3");
        Stores s(path, ProgramDir::key());
        QVERIFY(s.logon.checkLogon(QString()).value());
        QVERIFY(!s.session.legacyFormat());
        QVERIFY2(s.logon.logonNotice().contains(
                     QStringLiteral("其中有 1 条记录的时间不是本软件写的格式")),
                 qPrintable(s.logon.logonNotice()));
        const Journal j = s.journal.loadJournal().value();
        QCOMPARE(j.size(), 10);
        QCOMPARE(j.text(2, Journal::Time), QStringLiteral("2026/1/2 10:00"));
        QCOMPARE(j.totalCents(), 10 * 11 / 2);
        const QString backup = elsewhere.filePath("b.hdb");
        QVERIFY(s.files.backupTo(backup).error().contains(QStringLiteral("第 3 号记录的时间")));
        QVERIFY(!QFileInfo::exists(backup));
        QVERIFY(s.journal.updateEntry(j.id(2), j.text(2, Journal::Item), j.cents(2), {},
                                      QDate(2026, 1, 2)));
        // The change log keeps the stamp as it was, for an undo, and the backup takes it.
        const Status b = s.files.backupTo(backup);
        QVERIFY2(b, qPrintable(b.error()));
        QVERIFY(s.files.restoreFrom(backup));
    }

    // A conversion that fails is tried at every logon; the file as it was is kept once.
    void failedConversionKeepsOneCopyOfTheFile() {
        QTemporaryDir program;
        const QString path = legacyFile(DataFile::pathIn(program.path()), 10, QString());
        Db::openExisting(path, ProgramDir::key(), CipherFormat::Legacy)
            ->exec("UPDATE tb_sysinf SET sysvalue = 'yes' WHERE syskey = 'boolbuy'");
        for (int i = 0; i < 3; ++i) {
            Stores s(path, ProgramDir::key());
            QVERIFY(s.logon.checkLogon(QString()).value());
            QVERIFY2(s.logon.logonNotice().contains(QStringLiteral("选项 boolbuy")),
                     qPrintable(s.logon.logonNotice()));
            QVERIFY(s.session.legacyFormat());
        }
        const QDir copies(DataFile::safetyCopyFolder(path));
        QCOMPARE(copies.entryList({"data-*-convert*.hdb"}, QDir::Files).size(), 1);
    }

    // A backup that another program left in WAL mode keeps its last entries in its log
    // (b.hdb-wal) alone: they are restored with the rest, and the source stays as it was.
    void sourceInWalModeKeepsTheEntriesOnlyInItsLog() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(p.store().files.backupTo(source));
        QProcess wal;
        wal.start(storeWorker(),
                  {"wal", source, QString::fromLatin1(ProgramDir::key()), QString()});
        QVERIFY(wal.waitForFinished(20000));
        QCOMPARE(wal.readAllStandardOutput(), QByteArray("done\n"));
        QVERIFY(QFileInfo(source + "-wal").size() > 0);
        const QByteArray sourceBytes = bytesOf(source), logBytes = bytesOf(source + "-wal");

        const Status s = p.store().files.restoreFrom(source);
        QVERIFY2(s, qPrintable(s.error()));
        QCOMPARE(p.store().journal.journalTotalCents().value(), 200); // 1.00 twice
        QCOMPARE(bytesOf(source), sourceBytes);
        QCOMPARE(bytesOf(source + "-wal"), logBytes);
        QCOMPARE(QDir(p.dir()).entryList({"data.hdb.*"}, QDir::Files), QStringList());
    }

    // The log keeps the times an entry had as history, also one of another form (the
    // repair of an earlier program's entry). An undo that writes it back into the journal
    // is caught by the next backup, which says how to mend it; mended, it backs up.
    void timeOfAnotherFormUndoneIntoTheJournalIsCaughtByTheBackup() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb"), backup = scratch.filePath("c.hdb");
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        QVERIFY(p.store().files.backupTo(source));
        Db::openExisting(source, ProgramDir::key())
            ->exec(
                "INSERT INTO tb_log (seq, at, op, entry, target, state, was_there, was_time, "
                "was_kind, "
                "was_item, was_amount, was_remark, now_there, now_time, now_kind, now_item, "
                "now_amount, now_remark) SELECT 1, '2026-01-03 10:00:00', 'edit', id, NULL, 0, 1, "
                "'nonsense', Plx, Pname, Pcon, Pbz, 1, Ptime, Plx, Pname, Pcon, Pbz FROM tb_jy");
        Stores& s = p.store();
        const Status restored = s.files.restoreFrom(source);
        QVERIFY2(restored, qPrintable(restored.error()));
        QVERIFY(s.files.backupTo(backup));
        QVERIFY(s.changes.undo());
        const Journal j = s.journal.loadJournal().value();
        QCOMPARE(j.text(0, Journal::Time), QStringLiteral("nonsense"));
        QVERIFY(s.files.backupTo(backup).error().endsWith(
            QStringLiteral("请在主窗口中修改这条记录（时间不对的，为它选择日期）。")));
        QVERIFY(s.journal.updateEntry(j.id(0), QStringLiteral("x"), 100, {}, QDate(2026, 1, 2)));
        const Status b = s.files.backupTo(backup);
        QVERIFY2(b, qPrintable(b.error()));
        QVERIFY(s.files.restoreFrom(backup));
    }

    // A backup that its own restore would refuse is refused in its place, with what is
    // wrong, and no file is written: another program put values into the log and the bin
    // that an undo or a put-back would carry into the journal.
    void backupRefusesWhatItsRestoreWouldRefuse_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("remedy");
        QTest::newRow("bin") << "INSERT INTO tb_bin (id, Ptime, Plx, Pname, Pcon, Pbz, deleted) "
                                "VALUES (9, '1e400', '买入', 'x', 'NaN', NULL, "
                                "'2026-01-02 10:00:00')"
                             << "回收站中第 9 号记录的时间不是本软件写的格式"
                             << "将无法恢复。可清空回收站，或恢复这条记录。";
        QTest::newRow("journal")
            << "UPDATE tb_jy SET Ptime = '2026-13-01 10:00:00'"
            << "第 1 号记录的时间不是本软件写的格式"
            << "将无法恢复。请在主窗口中修改这条记录（时间不对的，为它选择日期）。";
    }
    void backupRefusesWhatItsRestoreWouldRefuse() {
        QFETCH(QString, sql);
        QFETCH(QString, why);
        QFETCH(QString, remedy);
        ProgramDir p;
        QTemporaryDir scratch;
        const QString target = scratch.filePath("b.hdb");
        p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        p.exec(qPrintable(sql));
        const Status s = p.store().files.backupTo(target);
        QVERIFY(!s);
        QVERIFY2(s.error().startsWith(QStringLiteral("数据备份失败：数据文件中")) &&
                     s.error().contains(why) && s.error().endsWith(remedy),
                 qPrintable(s.error()));
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(QDir(scratch.path()).entryList(QDir::Files), QStringList());
    }

    // What lands is the program's own file: no free pages with deleted entries, no WAL
    // mode, the program's schema, the source's exact rows.
    void restoredFileIsWrittenAnewFromTheRows() {
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = scratch.filePath("b.hdb");
        for (int i = 0; i < 300; ++i)
            p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("secret"),
                     QStringLiteral("1.00"), QString(200, QLatin1Char('x')));
        p.addRaw(QStringLiteral("2026-01-02 11:00:00"), kSell, QStringLiteral("2.50"));
        QVERIFY(p.store().files.backupTo(source));
        Db::openExisting(source, ProgramDir::key())
            ->exec("DELETE FROM tb_jy WHERE Pname = 'secret'; PRAGMA journal_mode = WAL");
        QVERIFY(p.store().files.restoreFrom(source).ok());
        QCOMPARE(p.store().journal.journalTotalCents().value(), 250);
        p.store().session.close();
        QCOMPARE(p.column("PRAGMA freelist_count"), QStringList{"0"});
        QCOMPARE(p.column("PRAGMA journal_mode"), QStringList{"delete"});
        QCOMPARE(p.column("SELECT id || ' ' || Ptime || ' ' || Plx || ' ' || Pcon FROM tb_jy"),
                 QStringList{"301 2026-01-02 11:00:00 卖出 2.50"});
        QCOMPARE(p.column("SELECT name FROM sqlite_schema ORDER BY name"),
                 (QStringList{"tb_bin", "tb_bin_deleted", "tb_buy", "tb_close", "tb_close_day",
                              "tb_customer", "tb_jy", "tb_jy_Ptime", "tb_jy_credited",
                              "tb_jy_measured", "tb_log", "tb_log_batch", "tb_log_entry",
                              "tb_log_state", "tb_pwd", "tb_sell", "tb_supplier", "tb_sysinf"}));
        QVERIFY(QFileInfo(p.dataPath()).size() < 96 * 1024); // a page a table and index
        QVERIFY(opensWithKey(p.dataPath(), ProgramDir::key()));
    }

    // An initialisation puts a new empty file in place: nothing of the old entries is left
    // in it, not even on free pages; the backups folder, made readable by others by an
    // earlier version, is closed to them.
    void initialisationWritesAnEmptyFileAndClosesTheBackupsFolder() {
        ProgramDir p;
        for (int i = 0; i < 300; ++i)
            p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("秘密品名"),
                     QStringLiteral("1.00"), QString(200, QLatin1Char('x')));
        const QString folder = p.store().files.safetyCopyFolder();
        QVERIFY(QDir().mkdir(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
        const Status wiped = p.store().files.wipeAll();
        QVERIFY2(wiped.ok(), qPrintable(wiped.error()));
        QCOMPARE(p.store().journal.journalTotalCents().value(), 0);
        p.store().session.close();
        QCOMPARE(p.column("PRAGMA freelist_count"), QStringList{"0"});
        QVERIFY(QFileInfo(p.dataPath()).size() < 96 * 1024); // a page a table and index
        QCOMPARE(permissionsOf(folder), 0);
        QCOMPARE(QDir(folder).entryList({"data-*-init.hdb"}, QDir::Files).size(), 1);
    }

    // A restore and a conversion carry every value of every table over as it was: each
    // column of the schema, Null and kind included; the password row and the settings as
    // the program keeps them, but for what a restore keeps of this machine's: the book's
    // identity and the folder of its copies.
    void restoreAndConversionKeepEveryColumn_data() {
        QTest::addColumn<bool>("convert");
        QTest::newRow("restore") << false;
        QTest::newRow("conversion of an older file") << true;
    }
    void restoreAndConversionKeepEveryColumn() {
        QFETCH(bool, convert);
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = convert ? p.dataPath() : scratch.filePath("b.hdb");
        p.store().session.close();
        QVERIFY(!QFileInfo::exists(source) || QFile::remove(source));
        writeFile(source, QByteArray());
        QMap<QString, QStringList> before;
        {
            auto db = Db::openExisting(source, ProgramDir::key(),
                                       convert ? CipherFormat::Legacy : CipherFormat::Current);
            Transaction tx(*db);
            Schema::create(*db);
            fillEveryTable(*db);
            tx.commit();
            before = everyValue(*db);
        }
        if (convert) {
            Stores s(p.dataPath(), ProgramDir::key());
            QVERIFY(s.logon.checkLogon(QString()).value());
            QVERIFY2(s.logon.logonNotice().isEmpty(), qPrintable(s.logon.logonNotice()));
            QVERIFY(opensWithKey(p.dataPath(), ProgramDir::key()));
        }
        QString id;
        if (!convert) {
            id = p.store().options.bookId().value();
            const Status restored = p.store().files.restoreFrom(source);
            QVERIFY2(restored.ok(), qPrintable(restored.error()));
            p.store().session.close();
        }
        QCOMPARE(before.keys(), (QStringList{"tb_bin", "tb_buy", "tb_jy", "tb_log", "tb_pwd",
                                             "tb_sell", "tb_sysinf"}));
        QCOMPARE(before.value("tb_log").size(), 3);
        QMap<QString, QStringList> after =
            everyValue(*Db::openExisting(p.dataPath(), ProgramDir::key()));
        if (!convert) {
            QCOMPARE(p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'bookid'"),
                     QStringList{id});
            QCOMPARE(p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'autobakdir'"),
                     QStringList{QString()});
            QCOMPARE(p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'boolbalance'"),
                     QStringList{"1"});
            QCOMPARE(p.column("SELECT sysvalue FROM tb_sysinf WHERE syskey = 'datapath'"),
                     QStringList{QChar(0xFEFF) + QStringLiteral("/备份/databak.hdb")});
            after.remove("tb_sysinf");
            before.remove("tb_sysinf");
        }
        QCOMPARE(after, before);
    }

    // A backup of an earlier version restores as any backup does, asking for its password
    // when the setting's key does not open it; it lands in the current format, keyed with
    // the current derivation, and the source is never changed.
    void olderFormatBackupsRestoreIntoTheCurrentFormat_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("built-in key") << QString();
        QTest::newRow("password") << QStringLiteral("旧密码");
    }
    void olderFormatBackupsRestoreIntoTheCurrentFormat() {
        QFETCH(QString, password);
        ProgramDir p;
        QTemporaryDir scratch;
        const QString source = legacyFile(scratch.filePath("old.hdb"), 1000, password);
        const QByteArray sourceBytes = bytesOf(source);
        int asked = 0;
        const Status restored = p.store().files.restoreFrom(source, [&] {
            ++asked;
            return std::optional<QString>(password);
        });
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
        QCOMPARE(asked, password.isEmpty() ? 0 : 1);
        QCOMPARE(bytesOf(source), sourceBytes);
        QCOMPARE(p.store().journal.journalTotalCents().value(), 1000 * 1001 / 2);
        const KindTotals totals = p.store().journal.loadJournal().value().kindTotals();
        QCOMPARE(totals.buyCents(), buyCents(1000));
        QCOMPARE(totals.sellCents(), 1000 * 1001 / 2 - buyCents(1000));
        const QByteArray key =
            password.isEmpty() ? ProgramDir::key() : FileKey::forFile(p.dataPath(), password);
        QVERIFY(opensWithKey(p.dataPath(), key));
        QCOMPARE(p.store().names.itemNames(EntryKind::Buy).value(), QStringList{"苹果"});
        QVERIFY(p.store().options.flag(QStringLiteral("booladd")).value());
        // The next start logs on with the same password.
        Stores next(p.dataPath(), ProgramDir::key());
        QVERIFY(next.logon.checkLogon(password).value());
        QVERIFY2(next.logon.logonNotice().isEmpty(), qPrintable(next.logon.logonNotice()));
    }

    // Another program put a trigger or a view into the data file: the logon says so and
    // points to the restore, and nothing is written to the file, not even by the logon.
    void dataFileWithATriggerOrViewIsNotWrittenTo_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("what");
        QTest::newRow("trigger") << "CREATE TRIGGER keep BEFORE DELETE ON tb_jy BEGIN "
                                    "SELECT RAISE(IGNORE); END"
                                 << "有触发器 keep";
        QTest::newRow("view") << "CREATE VIEW everything AS SELECT * FROM tb_jy"
                              << "有视图 everything";
    }
    void dataFileWithATriggerOrViewIsNotWrittenTo() {
        QFETCH(QString, sql);
        QFETCH(QString, what);
        ProgramDir p;
        const qint64 id =
            p.addRaw(QStringLiteral("2026-01-02 10:00:00"), kBuy, QStringLiteral("1.00"));
        p.exec("UPDATE tb_pwd SET pwd = 'plain'"); // a logon would store its hash
        p.exec(qPrintable(sql));
        const QByteArray before = bytesOf(p.dataPath());
        Stores s(p.dataPath(), ProgramDir::key());
        QVERIFY(s.logon.checkLogon(QStringLiteral("plain")).value());
        const QString notice = s.logon.logonNotice();
        QVERIFY2(notice.contains(what) && notice.contains(QStringLiteral("数据恢复")),
                 qPrintable(notice));
        QCOMPARE(s.journal.journalTotalCents().value(), 100); // it can still be read
        const Status removed = s.journal.deleteEntry(id);
        QVERIFY(!removed);
        QVERIFY2(removed.error().contains(what), qPrintable(removed.error()));
        QVERIFY(!s.journal.addEntry(EntryKind::Sell, QStringLiteral("x"), 50, {}));
        s.session.close();
        QCOMPARE(bytesOf(p.dataPath()), before);
    }

    // A data file of an earlier version converts at the first logon: a copy as it was is
    // kept, the file is written anew in the current format, and every entry and exact sum
    // is there. Killed at any moment, the next start finds the old file or the new one
    // whole, logs on with the same password and removes what the conversion left.
    void olderDataFileConvertsOnceAtTheLogonEvenWhenKilled_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("built-in key") << QString();
        QTest::newRow("password") << QStringLiteral("旧密码");
    }
    void olderDataFileConvertsOnceAtTheLogonEvenWhenKilled() {
        QFETCH(QString, password);
        // Killed at each moment of the conversion, and once not at all: the old file until
        // the new one is in its place.
        const std::pair<const char*, bool> moments[] = {{"safety copy kept", false},
                                                        {"new file written", false},
                                                        {"replacing", false},
                                                        {"replaced", true},
                                                        {nullptr, true}};
        for (const auto& [phase, converts] : moments) {
            QTemporaryDir program;
            const QString path = legacyFile(DataFile::pathIn(program.path()), 1000, password);
            const QByteArray original = bytesOf(path);
            const QStringList arguments = {QStringLiteral("logon"), path,
                                           QString::fromLatin1(ProgramDir::key()), password};
            if (phase) {
                const QString failed = killAt(storeWorker(), arguments, QString::fromLatin1(phase));
                QVERIFY2(failed.isEmpty(), qPrintable(failed));
            } else {
                QProcess worker;
                worker.start(storeWorker(), arguments);
                QVERIFY(worker.waitForFinished(30000));
                QVERIFY2(worker.exitCode() == 0, worker.readAllStandardError().constData());
            }

            DataFile::removeLeftovers(path); // as the next start does
            const QStringList left = QDir(program.path()).entryList(QDir::Files);
            QCOMPARE(left, QStringList{"data.hdb"});
            const bool converted = bytesOf(path) != original;
            Stores s(path, ProgramDir::key());
            const Result<bool> in = s.logon.checkLogon(password);
            QVERIFY2(in.ok() && *in, in.ok() ? "refused" : qPrintable(in.error()));
            QVERIFY2(s.logon.logonNotice().isEmpty(), qPrintable(s.logon.logonNotice()));
            QCOMPARE(s.journal.journalTotalCents().value(), 1000 * 1001 / 2);
            QCOMPARE(s.journal.loadJournal().value().kindTotals().buyCents(), buyCents(1000));
            QCOMPARE(s.journal.loadJournal().value().size(), 1000);
            const QByteArray key =
                password.isEmpty() ? ProgramDir::key() : FileKey::forFile(path, password);
            QVERIFY(opensWithKey(path, key));
            // One copy of the file as it was, also when a killed conversion had made one.
            const QDir copies(DataFile::safetyCopyFolder(path));
            const QStringList kept = copies.entryList({"data-*-convert*.hdb"}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(bytesOf(copies.filePath(kept.first())), original);
            QCOMPARE(converted, converts);
        }
    }
};

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"
