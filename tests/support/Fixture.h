#pragma once

#include "FrmMain.h"
#include "JournalEntry.h"
#include "Sqlite.h"
#include "Stores.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class Db;
class QAbstractItemModel;
class JournalView;
class QWidget;

// A fresh program folder with a new data file in it, made by the data file maker's code:
// a copy of one made once per test process, so that its key is derived once, or one made
// for it alone with a salt of its own.
class ProgramDir {
public:
    enum class Salt { Shared, Fresh };
    explicit ProgramDir(Salt salt = Salt::Shared);
    ~ProgramDir();

    QString dir() const { return m_dir.path(); }
    QString dataPath() const;
    static QByteArray key() { return QByteArrayLiteral("test-key"); }

    // A store on this folder's data file, as the program would open it.
    Stores& store();

    // Passwords the data file may be keyed with by now: after a password is set, the
    // fixture's own connections open the file with that password's key.
    void knowPassword(const QString& password);
    // The key that opens the data file now: the setting's or a known password's.
    QByteArray currentKey() const;

    // A connection of its own to the file, for putting in what the program itself never
    // writes, or for holding a lock while the program works.
    std::unique_ptr<Db> rawDb() const;
    // The fixture's own connection, opened (and keyed, which is slow on purpose) once and
    // opened again only when the data file has been replaced.
    Db& raw() const;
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
    std::unique_ptr<Stores> m_store;
    QStringList m_passwords;
    mutable std::unique_ptr<Db> m_raw;
    mutable quint64 m_rawFileId = 0;
};

// While it lives, connections opened wait this long for another program's lock, so a test
// of a locked file need not wait out the program's own timeout.
struct ShortBusyTimeout {
    int before = DataSession::busyTimeoutMs();
    explicit ShortBusyTimeout(int ms = 100) { DataSession::setBusyTimeoutMs(ms); }
    ~ShortBusyTimeout() { DataSession::setBusyTimeoutMs(before); }
    ShortBusyTimeout(const ShortBusyTimeout&) = delete;
    ShortBusyTimeout& operator=(const ShortBusyTimeout&) = delete;
};

// A program folder and its main window, made and shown on first use.
struct MainWindowFixture {
    ProgramDir p;
    std::unique_ptr<FrmMain> w;

    explicit MainWindowFixture(const char* setupSql = nullptr);
    ~MainWindowFixture();
    FrmMain& main();
    template <class Dialog> Dialog* dialog() { return main().template findChild<Dialog*>(); }
};

// Runs a statement against the file with the given key, in the given format (SQLCipher 4's
// unless told), and tells whether it worked.
bool opensWithKey(const QString& path, const QByteArray& key,
                  CipherFormat format = CipherFormat::Current);

// The journal list of the main or the query window, and the rows it shows.
JournalView* journalList(const QWidget* window);
QAbstractItemModel* journalRows(const QWidget* window);
// Reads the journal into the main window again, as an edit or a restore does.
bool reloadJournal(FrmMain& window);
// Recounts the main window's total from the file.
bool recountTotal(FrmMain& window);
