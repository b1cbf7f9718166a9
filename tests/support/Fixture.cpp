/*
 * Gives tests throwaway program folders, each with its own data file, and helpers that reach into
 * that file and the main window. A ProgramDir offers two ways to the same file: store() for the
 * program's own stores, and raw() for a separate connection with which tests prepare and check
 * rows. The key for raw() is looked for anew on each opening, as a test may have changed the
 * password.
 */
#include "Fixture.h"

#include "DataFile.h"
#include "FileKey.h"
#include "FrmMain.h"
#include "Sqlite.h"

#include "JournalView.h"
#include <QApplication>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Tells one file from another at the same path: a restore renames a new file over it.
quint64 fileId(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return quint64(st.st_ino);
}
} // namespace

namespace {
void makeDataFile(const QString& path) {
    const Status made = DataFile::create(path, ProgramDir::key());
    if (!made)
        qFatal("cannot make a data file: %s", qPrintable(made.error()));
}

// One data file per test process, made by the program's own code; every program folder
// starts as a copy of it. They all carry its salt, so the key of the setting's passphrase
// (256,000 rounds) is derived once per process, not once per folder.
const QString& templateFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = DataFile::pathIn(dir.path());
        makeDataFile(p);
        return p;
    }();
    return path;
}
} // namespace

ProgramDir::ProgramDir(Salt salt) {
    if (salt == Salt::Fresh) {
        makeDataFile(dataPath());
        return;
    }
    // QFile::copy gives the copy the template's permissions: readable by its owner only.
    if (!QFile::copy(templateFile(), dataPath()))
        qFatal("cannot copy the template data file to %s", qPrintable(dataPath()));
}

ProgramDir::~ProgramDir() = default;

QString ProgramDir::dataPath() const {
    return DataFile::pathIn(m_dir.path());
}

Stores& ProgramDir::store() {
    if (!m_store)
        m_store = std::make_unique<Stores>(dataPath(), key());
    return *m_store;
}

void ProgramDir::knowPassword(const QString& password) {
    m_passwords.append(password);
}

// Tries the usual key first, then a key derived from each password given to knowPassword, in that
// order. A password the fixture was never told ends in the fallback, where opening the file
// reports the error.
QByteArray ProgramDir::currentKey() const {
    if (opensWithKey(dataPath(), key()))
        return key();
    for (const QString& password : m_passwords) {
        const QByteArray k = FileKey::forFile(dataPath(), password);
        if (opensWithKey(dataPath(), k))
            return k;
    }
    return key(); // what fails says why
}

std::unique_ptr<Db> ProgramDir::rawDb() const {
    return Db::openExisting(dataPath(), currentKey());
}

// After a restore, an open connection would go on reading the replaced file. A changed inode
// number reveals this; the stale connection is closed first, then a new one is opened.
Db& ProgramDir::raw() const {
    const quint64 id = fileId(dataPath());
    if (!m_raw || id != m_rawFileId) {
        m_raw.reset();
        m_raw = rawDb();
        m_rawFileId = id;
    }
    return *m_raw;
}

qint64 ProgramDir::addRaw(std::optional<QString> time, std::optional<QString> kind,
                          std::optional<QString> item, std::optional<QString> amount,
                          std::optional<QString> remark) const {
    Db& db = raw();
    Stmt s(db, "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) VALUES (?1, ?2, ?3, ?4, ?5)");
    // Same order as the columns in the INSERT: element i goes to parameter i + 1, so remark at
    // index 4 binds ?5. A missing value becomes NULL, which differs from an empty text.
    const std::optional<QString>* fields[] = {&time, &kind, &item, &amount, &remark};
    for (int i = 0; i < 5; ++i) {
        if (*fields[i])
            s.bind(i + 1, **fields[i]);
        else
            s.bindNull(i + 1);
    }
    s.step();
    Stmt id(db, "SELECT last_insert_rowid()");
    id.step();
    return id.int64(0);
}

void ProgramDir::exec(const char* sql) const {
    raw().exec(sql);
}

QStringList ProgramDir::column(const char* sql) const {
    Stmt s(raw(), sql);
    QStringList out;
    while (s.step())
        out << (s.isNull(0) ? QStringLiteral("<null>") : s.text(0));
    return out;
}

bool opensWithKey(const QString& path, const QByteArray& key, CipherFormat format) {
    try {
        auto db = Db::openExisting(path, key, format);
        // Opening alone need not reveal a wrong key. This query has to read the schema from the
        // file, so the error arises here at the latest.
        Stmt s(*db, "SELECT count(*) FROM sqlite_master");
        s.step();
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

MainWindowFixture::MainWindowFixture(const char* setupSql) {
    if (setupSql)
        p.exec(setupSql);
}

MainWindowFixture::~MainWindowFixture() = default;

FrmMain& MainWindowFixture::main() {
    // The window is made at the first call, so SQL run before that is already in the file when the
    // window opens.
    if (!w) {
        w = std::make_unique<FrmMain>(p.store());
        w->show();
        w->activateWindow();
        QApplication::setActiveWindow(w.get());
    }
    return *w;
}

JournalView* journalList(const QWidget* window) {
    return window->findChild<JournalView*>(QStringLiteral("Lv"));
}

QAbstractItemModel* journalRows(const QWidget* window) {
    return journalList(window)->model();
}

bool reloadJournal(FrmMain& window) {
    bool ok = false;
    // The method is called by name through the meta-object; ok stays false when no such method can
    // be invoked.
    QMetaObject::invokeMethod(&window, "LoadJournal", Q_RETURN_ARG(bool, ok));
    return ok;
}

bool recountTotal(FrmMain& window) {
    bool ok = false;
    QMetaObject::invokeMethod(&window, "ShowJournalTotal", Q_RETURN_ARG(bool, ok));
    return ok;
}
