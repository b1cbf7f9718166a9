#pragma once

#include "Journal.h"
#include "JournalEntry.h"
#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class Db;

// Every operation on the data file. The connection is opened and keyed once (key
// derivation is slow on purpose) and then kept until close(), which comes before the
// file is copied or replaced. An operation that fails leaves the file as it was and
// says why.
class Store {
public:
    Store(QString path, QByteArray key);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& path() const { return m_path; }

    // Opens the data file when it is not open yet and proves the key.
    Status ConnectData();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // The logon check against the first row of tb_pwd. A plain-text password from an
    // older file is replaced by its hash once it has been accepted.
    Result<bool> checkLogon(const QString& typed);

    Result<Journal> loadJournal();
    Result<qint64> journalTotalCents();

private:
    template <class T> struct Wrap { using type = Result<T>; };
    template <class T> struct Wrap<Result<T>> { using type = Result<T>; };
    template <class F> using RunResult = typename Wrap<decltype(std::declval<F>()(std::declval<Db&>()))>::type;

    // Connects, runs f and turns an engine failure into an Error that names what failed.
    template <class F> RunResult<F> run(const QString& what, F&& f);

    QString m_path;
    QByteArray m_key;
    std::unique_ptr<Db> m_db;
};
