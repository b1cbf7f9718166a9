#pragma once

#include "Result.h"

#include <QByteArray>
#include <QStringView>

#include <span>

class Db;

// The tables of a Quillory data file, described once. The statements that make them, the
// checks of a file (its own schema, the columns the program needs, its version) and the
// copies of a restore or a conversion all come from this description: a new column or
// table is one entry below, with the file version raised, plus whatever its values need
// when an older file is converted.
namespace Schema {

// The file format this program writes; a file of a later one is refused.
// 1: the journal, the item names, the password and the settings
// 2: the change log and the bin
// 3: an entry's quantity, unit and unit price
// 4: an entry's counterparty, whether it is on credit, and the payments against it
// 5: the changes made to several entries at once, which undo takes back as one
// 6: the days' closes, and their changes in the change log; where a change came from (the
//    bill an import read)
constexpr int kVersion = 6;

// What a column may hold; a copy from a file of outside refuses any other value.
enum class Rule {
    Key,             // the row's own number (read as the row id), from 1 to kMaxKey
    EntryNumber,     // the number of an entry, as a key above; 0 for a change of no entry
    Integer,         // an integer
    IntegerOrNull,   // an integer, or Null
    Count,           // a number of entries: an integer from 0 to kMaxKey
    Cents,           // a sum of money in cents: an integer from 0 to kMaxCents
    CentsOrNull,     // a sum as above, or Null
    Flag,            // 0 or 1
    Text,            // a text, never Null
    TextOrNull,      // a text, or Null, as files of earlier versions hold
    TimeStamp,       // a text "yyyy-MM-dd HH:mm:ss" naming a real day and time of day
    TimeStampOrNull, // a time stamp as above, or Null
    QuantityOrNull,  // a quantity as the program stores one (Measure), or Null
    PriceOrNull,     // a unit price as the program stores one (Measure), or Null
    FlagOrNull,      // 0 or 1, or Null (read as 0)
    PaymentsOrNull,  // the payments against an entry as the program stores them (Credit)
    Day,             // a text "yyyy-MM-dd" naming a real day
    CloseOrNull,     // a day's close as the change log stores one (CloseRows), or Null
    ChangeOp,        // one of the change log's operations (ChangeRecords)
    UndoState,       // 0, 1 or 2, or Null
    Password,        // a password hash, or the mark that no password is set
    SettingRow,      // a setting's key or value: checked by the setting's rule
};

// The largest row number a file may hold. The engine numbers a new row one above the
// largest; a row numbered near 2^63 would leave it none to give, and every later add would
// fail. No journal reaches this by adding.
constexpr qint64 kMaxKey = qint64(1) << 50;
// The largest sum of money a file may hold in a figure of its own (a day's close): 2^53
// cents, which a double (the change log's copy of a close) still holds exactly and a sum of
// a few of them cannot take past a 64-bit total.
constexpr qint64 kMaxCents = qint64(1) << 53;

struct Column {
    const char* name;
    const char* declaration; // its type and constraints in CREATE TABLE
    Rule rule;
    const char* word; // what a user calls it, in a refusal
    int since = 0;    // the file version that brought it; 0: with its table
    // What the rows of a file made before the column hold in its place, as an SQL literal:
    // the DEFAULT of its declaration, when it has one.
    const char* initial = "NULL";
};

struct Index {
    const char* name;
    const char* columns;         // "(Ptime)"
    const char* where = nullptr; // the rows it holds, when not all
    bool unique = false;         // no two rows hold the same values
};

// How a restore or a conversion carries a table's rows into a new file.
enum class Copy {
    Rows,        // every row, each value checked by its column's rule
    PasswordRow, // the first row, a hash or the no-password mark, or a new one given
    Settings,    // the program's settings, each by its own rule; the rest is dropped
};

struct Table {
    const char* name;
    std::span<const Column> columns;
    std::span<const Index> indexes;
    Copy copy;
    const char* row; // how a refusal names row %1: "第 %1 号记录的"
    int since = 1;
};

// The values of an entry, as the journal and the bin hold them and each side of the change
// log ("was_" and "now_" before the name): the statements that carry an entry from one to
// another are made from this list, in its order.
struct EntryValue {
    const char* column;  // in tb_jy and tb_bin
    const char* logName; // in tb_log
};
std::span<const EntryValue> entryValues();
// The entry's columns, each after `prefix` ("j."), joined by ", ".
QByteArray entryColumns(const char* prefix = "");
// The change log's columns of one side ("was" or "now"), each after `prefix`, joined by ", ".
QByteArray logColumns(const char* side, const char* prefix = "");
// Whether the entry row `entry` holds the values of side `side` of the log row `log`:
// "j.Ptime IS l.now_time AND ...".
QByteArray holdsSide(const char* entry, const char* log, const char* side);

// For reading a file that may be of an earlier version, not upgraded yet: the same lists,
// with Null in place of each column the file's tb_jy or tb_bin (`table`), or its tb_log,
// does not hold.
QByteArray entryColumnsIn(Db& db, const char* table, const char* prefix = "");
QByteArray logColumnsIn(Db& db, const char* side, const char* prefix = "");
// `column` of `table` when the file holds it, else "NULL".
QByteArray columnIn(Db& db, const char* table, const char* column);

// Every table, in the order they are made and copied.
std::span<const Table> tables();
// The table of that name, or null.
const Table* table(QStringView name);

// The program's settings in tb_sysinf: the rows a first start makes, then those that are
// written only once the user changes them (a file without one reads its initial value).
enum class SettingRule {
    Flag, // "0" or "1"; Null reads as 0
    Text  // any text; Null reads as empty
};
struct Setting {
    const char* key;
    const char* initial;
    SettingRule rule;
    const char* word;
    bool atFirstStart = true;
};
std::span<const Setting> settings();

// "CREATE TABLE name (...)" and its indexes' statements, from the description.
QByteArray createStatements(const Table& t, bool ifMissing = false);

// Makes every table and index, and the rows a first start needs, in an empty file, and
// marks it as of this version.
void create(Db& db);

// Brings a file of an earlier version up to this one: makes the tables, columns and
// indexes it lacks and marks it as of this version. Done in the caller's transaction.
void upgrade(Db& db);
// Whether the file holds every table, column and index of this version.
bool isCurrent(Db& db);

// Whether the file holds the change log and the bin (a file of version 1 does not).
bool hasChangeTables(Db& db);

// Whether the file holds the days' closes (a file before version 6 does not).
bool hasCloseTable(Db& db);

// Whether the file holds all the tables of version 1; the first read after keying, so it
// also proves the key.
bool hasTables(Db& db);

// Why the program could not work with the file: a column it reads or writes is missing,
// or a later version of the program wrote it. Done when it can. Reads only.
Status checkUsable(Db& db);

// Whether tb_pwd holds a row; without one any password logs on and none can be set.
bool hasPasswordRow(Db& db);

// Whether the journal may hold an entry with a quantity, unit or price; false when the
// file tells cheaply that none does (it has no such column, or its index of them is
// empty), so that a reading of the journal can leave the columns out.
bool mayHoldMeasures(Db& db);
// The same of a counterparty, credit or payments.
bool mayHoldCredit(Db& db);

// Makes the time index that short-range queries go through, when the file lacks it.
void ensureTimeIndex(Db& db);

} // namespace Schema
