// One write operation of the program on a folder made for it, for the fault loop
// (fault_loop.cpp), which runs it with the disk failing at each of its writes in turn.
//   fault_op setup FOLDER OP GOLDEN  makes what OP starts from in FOLDER (GOLDEN: the
//                                    folder of data files of earlier versions)
//   fault_op run   FOLDER OP         logs on and runs OP; says "ok" (exit 0) or what the
//                                    user is told (exit 1)
//   fault_op state FOLDER OP         what the next start finds: the data file (which key
//                                    opens it, its format, its password, every table) and
//                                    whatever OP writes besides it
// The clock stands still, so that a run's change log is the same in every run.

#include "AutoBackup.h"
#include "Clock.h"
#include "CloseStore.h"
#include "DataFile.h"
#include "FileKey.h"
#include "FreshFile.h"
#include "JournalQuery.h"
#include "Password.h"
#include "QueryReport.h"
#include "Report.h"
#include "Schema.h"
#include "Sqlite.h"
#include "Stores.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

const QString kFirst = QStringLiteral("p1"), kSecond = QStringLiteral("p2");

struct Op {
    const char* name;
    // The password the file opens with before the operation ("" for none).
    const char* password;
    // Runs the operation; an error is what the user is told.
    Status (*run)(Stores& s, const QString& folder);
};

template <class T> Status only(const Result<T>& r) {
    if (!r)
        return Error{r.error()};
    return Done{};
}

qint64 firstId(Stores& s) {
    const Result<Journal> j = s.journal.loadJournal();
    return j && j->size() ? j->id(0) : 0;
}

// What the user learns of a logon that converts or keys the file: its notice.
Status notice(Stores& s) {
    if (!s.logon.logonNotice().isEmpty())
        return Error{s.logon.logonNotice()};
    return Done{};
}

const Op kOps[] = {
    {"add", "",
     [](Stores& s, const QString&) {
         return only(s.journal.addEntry(EntryKind::Sell, QStringLiteral("米"), 1234, "新"));
     }},
    {"edit", "",
     [](Stores& s, const QString&) {
         return only(s.journal.updateEntry(firstId(s), QStringLiteral("改"), 999, "改过"));
     }},
    {"delete", "", [](Stores& s, const QString&) { return s.journal.deleteEntry(firstId(s)); }},
    {"undo", "", [](Stores& s, const QString&) { return only(s.changes.undo()); }},
    {"redo", "", [](Stores& s, const QString&) { return only(s.changes.redo()); }},
    {"putback", "",
     [](Stores& s, const QString&) {
         const Result<ChangeLog::Bin> bin = s.changes.bin();
         if (!bin)
             return Status(Error{bin.error()});
         return only(s.changes.putBack({bin->id(0)}));
     }},
    {"emptybin", "", [](Stores& s, const QString&) { return s.changes.emptyBin(); }},
    {"import", "",
     [](Stores& s, const QString&) {
         const QList<JournalStore::Imported> rows = {
             {EntryKind::Sell, QStringLiteral("2026-06-15 09:30:00"), QStringLiteral("豆浆"), 300,
              QStringLiteral("微信 张三 单号:1001")},
             {EntryKind::Buy, QStringLiteral("2026-06-15 10:00:00"), QStringLiteral("大米"), 100000,
              QStringLiteral("微信 批发市场 单号:1002")}};
         return only(s.journal.importEntries(rows, QStringLiteral("bill.csv"),
                                             {QStringLiteral("大米")}, {QStringLiteral("豆浆")}));
     }},
    {"close", "",
     [](Stores& s, const QString&) {
         const Result<Journal> j = s.journal.loadJournal();
         if (!j)
             return Status(Error{j.error()});
         DayClose::Close c;
         c.figures = DayClose::figures(*j, QDate(2026, 1, 5));
         c.counted = 1000;
         return only(CloseStore(s.session).save(c));
     }},
    {"clearlog", "",
     [](Stores& s, const QString&) { return only(s.changes.clearBefore(QDate(2100, 1, 1))); }},
    {"backup", "",
     [](Stores& s, const QString& folder) {
         return s.files.backupTo(QDir(folder).filePath("backup.hdb"));
     }},
    {"restore", "",
     [](Stores& s, const QString& folder) {
         return s.files.restoreFrom(QDir(folder).filePath("source.hdb"));
     }},
    {"password", "p1",
     [](Stores& s, const QString&) {
         const auto r = s.logon.changePassword(kFirst, kSecond, kSecond);
         if (r && *r != LogonStore::PasswordOutcome::Changed)
             return Status(Error{QStringLiteral("refused")});
         return only(r);
     }},
    // The logon keys a file that has a password but is keyed with the setting.
    {"keymove", "p1", [](Stores& s, const QString&) { return notice(s); }},
    // The logon converts a file of an earlier version.
    {"convert", "", [](Stores& s, const QString&) { return notice(s); }},
    {"init", "", [](Stores& s, const QString&) { return s.files.wipeAll(); }},
    {"csv", "",
     [](Stores& s, const QString& folder) {
         const Result<Journal> j = s.journal.loadJournal();
         if (!j)
             return Status(Error{j.error()});
         return only(Report::writeCsv(JournalRows(*j),
                                      {"编号", "时间", "类型", "品名", "金额", "备注"},
                                      QDir(folder).filePath("out.csv")));
     }},
};

// The printed report as a PDF file, as the query window writes one.
const Op kPdf = {"pdf", "", [](Stores& s, const QString& folder) {
                     const Result<Journal> j = s.journal.loadJournal();
                     if (!j)
                         return Status(Error{j.error()});
                     const JournalRows rows(*j);
                     const QueryReport report(
                         rows, {"编号", "时间", "类型", "品名", "金额", "备注"},
                         QStringLiteral("2026-01-01 至 2026-12-31"), QStringLiteral("所有交易"));
                     return only(report.writePdf(QDir(folder).filePath("out.pdf"), "收支查询"));
                 }};

// The program's own copy, beside one made the day before.
const Op kAutoBackup = {
    "autobackup", "", [](Stores& s, const QString&) {
        return only(AutoBackup(s.session.path(), s.session.key()).makeCopy(Clock::now()));
    }};

const Op* opNamed(const QString& name) {
    if (name == QLatin1String(kPdf.name))
        return &kPdf;
    if (name == QLatin1String(kAutoBackup.name))
        return &kAutoBackup;
    for (const Op& op : kOps)
        if (name == QLatin1String(op.name))
            return &op;
    return nullptr;
}

void addEntries(Stores& s, int from, int count) {
    for (int i = from; i < from + count; ++i)
        if (!s.journal.addEntry(i % 2 ? EntryKind::Buy : EntryKind::Sell,
                                QStringLiteral("品%1").arg(i), 100 * i + i, QString::number(i)))
            qFatal("cannot add an entry");
}

// A journal with a change log, entries in the bin and a change undone, so that every
// operation has something to work on; at least four entries.
void makeData(const QString& path, const QString& password, int entries) {
    if (!DataFile::create(path, DataFile::key()))
        qFatal("cannot make %s", qPrintable(path));
    Stores s(path, DataFile::key());
    if (!s.logon.checkLogon(QString()).value())
        qFatal("cannot log on");
    addEntries(s, 1, entries);
    const Journal j = s.journal.loadJournal().value();
    if (!s.journal.updateEntry(j.id(1), QStringLiteral("改"), 777, QString()) ||
        !s.journal.deleteEntry(j.id(2)) || !s.journal.deleteEntry(j.id(3)) || !s.changes.undo())
        qFatal("cannot change the entries");
    if (!password.isEmpty() && !s.logon.changePassword(QString(), password, password))
        qFatal("cannot set the password");
}

int setup(const QString& folder, const Op& op, const QString& golden) {
    QDir().mkpath(folder);
    const QString data = DataFile::pathIn(folder);
    const QString name = QLatin1String(op.name);
    if (name == QLatin1String("convert")) {
        if (!QFile::copy(QDir(golden).filePath("v1-builtin-key.hdb"), data))
            qFatal("cannot copy the file of an earlier version");
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return 0;
    }
    makeData(data, name == QLatin1String("keymove") ? QString() : QString::fromUtf8(op.password),
             12);
    if (name == QLatin1String("keymove")) {
        // As an earlier version left it: the password's hash in the row, the file keyed with
        // the setting.
        auto db = Db::openExisting(data, DataFile::key());
        Stmt(*db, "UPDATE tb_pwd SET pwd = ?1").bind(1, Password::hash(kFirst)).step();
    }
    if (name == QLatin1String("restore"))
        makeData(QDir(folder).filePath("source.hdb"), QString(), 20);
    if (name == QLatin1String("backup"))
        makeData(QDir(folder).filePath("backup.hdb"), QString(), 5);
    if (name == QLatin1String("autobackup") &&
        !AutoBackup(data, DataFile::key()).makeCopy(Clock::now().addDays(-1)))
        qFatal("cannot make the copy of the day before");
    if (name == QLatin1String("csv") || name == QLatin1String("pdf")) {
        QFile old(QDir(folder).filePath("out." + name));
        if (!old.open(QIODevice::WriteOnly) || old.write("an earlier export\r\n") < 0)
            qFatal("cannot write the earlier export");
    }
    return 0;
}

int run(const QString& folder, const Op& op) {
    Stores s(DataFile::pathIn(folder), DataFile::key());
    const Result<bool> logon = s.logon.checkLogon(QString::fromUtf8(op.password));
    Status done = Done{};
    if (!logon)
        done = Error{logon.error()};
    else if (!*logon)
        done = Error{QStringLiteral("the password does not log on")};
    else
        done = op.run(s, folder);
    if (!done) {
        std::printf("%s\n", qPrintable(done.error()));
        return 1;
    }
    std::printf("ok\n");
    return 0;
}

// What a data file holds, as the next start finds it.
QByteArray stateOf(const QString& path) {
    if (!QFileInfo::exists(path))
        return "absent";
    // The password keys are derived only when the setting's does not open the file.
    const QList<std::pair<QByteArray, QString>> keys = {
        {"setting", QString()}, {"p1", kFirst}, {"p2", kSecond}};
    for (const auto& [name, password] : keys) {
        const QByteArray key =
            password.isEmpty() ? DataFile::key() : FileKey::forFile(path, password);
        try {
            CipherFormat format = CipherFormat::Current;
            auto db = Db::openEitherFormat(path, key, &format);
            QByteArray state =
                "key=" + name + (format == CipherFormat::Current ? " current" : " legacy");
            if (Status sound = FreshFile::checkSound(*db); !sound)
                return state + " unsound: " + sound.error().toUtf8();
            Stmt pwd(*db, "SELECT pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
            pwd.step();
            const QString stored = pwd.text(0);
            const auto is = [&](const QString& typed) {
                return Password::judge({true, stored}, typed).accepted;
            };
            const QByteArray word = stored == Password::kInitMark ? "none"
                                    : is(kFirst)                  ? "p1"
                                    : is(kSecond)                 ? "p2"
                                                                  : "other";
            state += " password=" + word;
            const QList<QByteArray> digests = FreshFile::tableDigests(*db);
            qsizetype i = 0;
            for (const Schema::Table& t : Schema::tables()) {
                const QByteArray d = digests.value(i++);
                if (t.copy != Schema::Copy::PasswordRow)
                    state += ' ' + QByteArray(t.name) + '=' + d.toHex().left(12);
            }
            return state;
        } catch (const SqlError& e) {
            if (e.code() != 26) // SQLITE_NOTADB: another key
                return "unreadable: " + e.detail().toUtf8();
        }
    }
    return "opens with no key";
}

QByteArray fileState(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "absent";
    const QByteArray bytes = f.readAll();
    // A PDF names the moment it was written: one is told by its being whole.
    if (bytes.startsWith("%PDF-"))
        return bytes.trimmed().endsWith("%%EOF") ? "a whole PDF" : "a PDF cut short";
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(12);
}

int state(const QString& folder, const Op& op) {
    const QString data = DataFile::pathIn(folder);
    DataFile::removeLeftovers(data);
    QByteArray out = "data: " + stateOf(data);
    const QString name = QLatin1String(op.name);
    if (name == QLatin1String("backup"))
        out += "\nbackup: " + stateOf(QDir(folder).filePath("backup.hdb"));
    // Each copy the program made, as a restore would find it; nothing else in their folder.
    if (name == QLatin1String("autobackup")) {
        const QDir copies(DataFile::safetyCopyFolder(data));
        for (const QString& f : copies.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            out += "\n" + f.toUtf8() + ": " + stateOf(copies.filePath(f));
    }
    if (name == QLatin1String("csv") || name == QLatin1String("pdf"))
        out += "\n" + name.toUtf8() + ": " + fileState(QDir(folder).filePath("out." + name));
    // Nothing stays beside the data file that the program made and a start leaves.
    const QStringList known = {"data.hdb",   "backups", "source.hdb",
                               "backup.hdb", "out.csv", "out.pdf"};
    for (const QString& f : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (!known.contains(f))
            out += "\nleft: " + f.toUtf8();
    std::printf("%s\n", out.constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The PDF is painted with fonts, which take a screen: the offscreen one.
    const bool pdf = argc >= 4 && qstrcmp(argv[3], kPdf.name) == 0;
    if (pdf && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(pdf ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    const QStringList a = QCoreApplication::arguments();
    const Op* op = a.size() >= 4 ? opNamed(a[3]) : nullptr;
    if (!op) {
        std::fprintf(stderr, "usage: fault_op setup|run|state FOLDER OP [GOLDEN]\n");
        return 2;
    }
    Clock::setSource([] { return QDateTime(QDate(2026, 6, 1), QTime(12, 0)); });
    if (a[1] == QLatin1String("setup") && a.size() == 5)
        return setup(a[2], *op, a[4]);
    if (a[1] == QLatin1String("run"))
        return run(a[2], *op);
    if (a[1] == QLatin1String("state"))
        return state(a[2], *op);
    return 2;
}
