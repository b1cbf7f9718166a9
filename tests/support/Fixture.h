#pragma once

#include "JournalEntry.h"
#include "Store.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class Db;

// A fresh program folder with a new data file in it, made by the data file maker's code.
class ProgramDir {
public:
    ProgramDir();
    ~ProgramDir();

    QString dir() const { return m_dir.path(); }
    QString dataPath() const;
    static QByteArray key() { return QByteArrayLiteral("test-key"); }

    // A store on this folder's data file, as the program would open it.
    Store& store();

    // Direct access to the file, for putting in what the program itself never writes.
    std::unique_ptr<Db> rawDb() const;
    // Appends a journal row; a nullopt field is stored as Null.
    qint64 addRaw(std::optional<QString> time, std::optional<QString> kind,
                  std::optional<QString> item, std::optional<QString> amount,
                  std::optional<QString> remark) const;
    qint64 addRaw(const QString& time, const QString& kind, const QString& amount) const {
        return addRaw(time, kind, QStringLiteral("苹果"), amount, QString());
    }
    void exec(const char* sql) const;
    // The first column of every row of a one-column query, Null as "<null>".
    QStringList column(const char* sql) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
};

// Runs a statement against the file with the given key and tells whether it worked.
bool opensWithKey(const QString& path, const QByteArray& key);
