#pragma once

#include "Result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class Db;
namespace Schema {
struct Table;
}

// Data files that the program writes whole, in its own schema and the engine's current
// format: the conversion of a file of an earlier version, a restore (the rows of a file
// from outside) and an initialisation (an empty file). Nothing of a source's structure
// comes along, no trigger and no free page holding deleted entries: only its rows, each
// checked as the program writes it.
namespace FreshFile {

// Refuses a schema that holds anything the program's own does not: a trigger, a view, a
// virtual table, a table without row ids, or a table or index of another name.
Status checkOwnSchema(Db& db);

// Whether every value of the file is one a restore takes, by the rules a copy checks:
// what would make a backup of it unrestorable. Reads every row; the error says where.
// `table`, when given, is set to the name of the table of the value refused.
Status checkRows(Db& db, QString* table = nullptr);
// What a backup refused by checkRows says: the value refused, and what the user can do
// about it in the table `table`.
QString unrestorable(const QString& refused, const QString& table);

// Checks every page: its MAC (cipher_integrity_check), then the structure (integrity_check).
Status checkSound(Db& db);

// A digest of every column of every row of each table of the description, in its order
// (a table the file lacks as an empty one): two files with equal digests hold the same rows.
QList<QByteArray> tableDigests(Db& db);
// The same for one table.
QByteArray tableDigest(Db& db, const Schema::Table& t);

// Where the rows come from: a file from outside (a restore), or the program's own file of
// an earlier version (a conversion), whose journal an earlier program may have given time
// stamps of another form: those are kept as they are, as the journal keeps them, and told.
enum class Origin { Outside, Own };

enum class Rows {
    All,           // every entry, item name, the password row and the options
    BackupPathOnly // an initialisation: an empty file that remembers where backups went
};

// Writes a new data file beside the one at `dataPath` under a name made for it alone,
// readable by its owner only, keyed with `key` (a passphrase gets a fresh salt; a raw key
// carries its own), holding the rows of `source`. A value the program would not have
// written refuses the whole copy with what is wrong, and where. The new file is then
// checked: sound, and holding every column of every row that was copied, as a digest of
// each table read back shows. Returns its path; on failure nothing is left behind.
// `passwordRow`, when not empty, is stored instead of the source's, and so are the settings
// in `kept` (by key).
using Settings = QHash<QString, QString>;
Result<QString> write(const QString& dataPath, const QByteArray& key, Db& source, Rows rows,
                      const QString& passwordRow = {}, Origin origin = Origin::Outside,
                      const Settings& kept = {});

// How many entries have a time stamp that is not of the program's form: a query by date
// does not find them, and a backup of the file is refused until they are given a day.
qint64 oddTimeStamps(Db& db);

} // namespace FreshFile
