#include "Fixture.h"

#include "DataFile.h"
#include "Sqlite.h"

#include <QtTest>

ProgramDir::ProgramDir() {
    const Status made = DataFile::create(dataPath(), key());
    if (!made)
        qFatal("cannot make a data file: %s", qPrintable(made.error()));
}

ProgramDir::~ProgramDir() = default;

QString ProgramDir::dataPath() const {
    return DataFile::pathIn(m_dir.path());
}

Store& ProgramDir::store() {
    if (!m_store)
        m_store = std::make_unique<Store>(dataPath(), key());
    return *m_store;
}

std::unique_ptr<Db> ProgramDir::rawDb() const {
    return Db::openExisting(dataPath(), key());
}

qint64 ProgramDir::addRaw(std::optional<QString> time, std::optional<QString> kind,
                          std::optional<QString> item, std::optional<QString> amount,
                          std::optional<QString> remark) const {
    auto db = rawDb();
    Stmt s(*db, "INSERT INTO tb_jy (Ptime, Plx, Pname, Pcon, Pbz) VALUES (?1, ?2, ?3, ?4, ?5)");
    const std::optional<QString>* fields[] = {&time, &kind, &item, &amount, &remark};
    for (int i = 0; i < 5; ++i) {
        if (*fields[i])
            s.bind(i + 1, **fields[i]);
        else
            s.bindNull(i + 1);
    }
    s.step();
    Stmt id(*db, "SELECT last_insert_rowid()");
    id.step();
    return id.int64(0);
}

void ProgramDir::exec(const char* sql) const {
    rawDb()->exec(sql);
}

QStringList ProgramDir::column(const char* sql) const {
    auto db = rawDb();
    Stmt s(*db, sql);
    QStringList out;
    while (s.step())
        out << (s.isNull(0) ? QStringLiteral("<null>") : s.text(0));
    return out;
}

bool opensWithKey(const QString& path, const QByteArray& key) {
    try {
        auto db = Db::openExisting(path, key);
        Stmt s(*db, "SELECT count(*) FROM sqlite_master");
        s.step();
        return true;
    } catch (const SqlError&) {
        return false;
    }
}
