#include "Schema.h"

#include "Password.h"
#include "Sqlite.h"

#include <QSet>
#include <QString>

namespace Schema {

namespace {

using enum Rule;

const EntryValue kEntryValues[] = {
    {"Ptime", "time"},   {"Plx", "kind"},       {"Pname", "item"}, {"Pcon", "amount"},
    {"Pbz", "remark"},   {"Pqty", "qty"},       {"Punit", "unit"}, {"Pprice", "price"},
    {"Pparty", "party"}, {"Pcredit", "credit"}, {"Ppaid", "paid"},
};

// An entry without a quantity holds Null in all three of its columns.
const Column kJournal[] = {
    {"id", "INTEGER PRIMARY KEY", Key, "编号"},    {"Ptime", "TEXT NOT NULL", TimeStamp, "时间"},
    {"Plx", "TEXT", TextOrNull, "类别"},           {"Pname", "TEXT", TextOrNull, "品名"},
    {"Pcon", "TEXT", TextOrNull, "金额"},          {"Pbz", "TEXT", TextOrNull, "备注"},
    {"Pqty", "TEXT", QuantityOrNull, "数量", 3},   {"Punit", "TEXT", TextOrNull, "单位", 3},
    {"Pprice", "TEXT", PriceOrNull, "单价", 3},    {"Pparty", "TEXT", TextOrNull, "往来单位", 4},
    {"Pcredit", "INTEGER", FlagOrNull, "赊账", 4}, {"Ppaid", "TEXT", PaymentsOrNull, "付款", 4},
};
// The query of a short range names the first index; it must exist under this name. The
// second holds only the entries with a quantity, by item: a journal without any is read
// without those columns, as fast as before they came, and an item's last unit is found
// without a scan.
constexpr const char* kMeasured = "Pqty IS NOT NULL OR Punit IS NOT NULL OR Pprice IS NOT NULL";
// The third holds the entries with a counterparty, on credit or paid against, by their
// counterparty.
constexpr const char* kCredited = "Pparty IS NOT NULL OR Pcredit = 1 OR Ppaid IS NOT NULL";
const Index kJournalIndexes[] = {{"tb_jy_Ptime", "(Ptime)"},
                                 {"tb_jy_measured", "(Pname)", kMeasured},
                                 {"tb_jy_credited", "(Pparty)", kCredited}};

const Column kBuyNames[] = {{"buy", "TEXT", Text, "名称"}};
const Column kSellNames[] = {{"sell", "TEXT", Text, "名称"}};
// The counterparties, for purchases and for sales.
const Column kSuppliers[] = {{"supplier", "TEXT", Text, "名称"}};
const Column kCustomers[] = {{"customer", "TEXT", Text, "名称"}};
const Column kPassword[] = {{"pwd", "TEXT", Password, "登陆密码"}};
const Column kSettings[] = {{"syskey", "TEXT", SettingRow, "名称"},
                            {"sysvalue", "TEXT", SettingRow, "值"}};

// Each change of one entry, with what the entry was before and after it. The times before
// and after are history, as the journal held them: an entry of an earlier program's file
// may have had a time of another form, and its repair is recorded like any edit. An undo
// that writes such a time back into the journal is caught where it matters: a backup
// refuses it and says how to mend it.: `was_there` and
// `now_there` say whether the entry was in the journal at all (its values are then the
// row's, Null included, as the engine kept them). `state` is the undo state of a change
// made by a user: 0 done, 1 undone (and redoable), 2 undone for good (a change came after
// it); Null for an undo or a redo, which name the change they undid or redid in `target`.
const Column kLog[] = {
    {"seq", "INTEGER PRIMARY KEY", Key, "编号"},
    {"at", "TEXT NOT NULL", TimeStamp, "时间"},
    {"op", "TEXT NOT NULL", ChangeOp, "操作"},
    {"entry", "INTEGER NOT NULL", EntryNumber, "记录号"},
    {"target", "INTEGER", IntegerOrNull, "撤销对象"},
    {"state", "INTEGER", UndoState, "撤销状态"},
    {"was_there", "INTEGER NOT NULL", Flag, "修改前是否存在"},
    {"was_time", "TEXT", TextOrNull, "修改前的时间"},
    {"was_kind", "TEXT", TextOrNull, "修改前的类别"},
    {"was_item", "TEXT", TextOrNull, "修改前的品名"},
    {"was_amount", "TEXT", TextOrNull, "修改前的金额"},
    {"was_remark", "TEXT", TextOrNull, "修改前的备注"},
    {"now_there", "INTEGER NOT NULL", Flag, "修改后是否存在"},
    {"now_time", "TEXT", TextOrNull, "修改后的时间"},
    {"now_kind", "TEXT", TextOrNull, "修改后的类别"},
    {"now_item", "TEXT", TextOrNull, "修改后的品名"},
    {"now_amount", "TEXT", TextOrNull, "修改后的金额"},
    {"now_remark", "TEXT", TextOrNull, "修改后的备注"},
    {"was_qty", "TEXT", QuantityOrNull, "修改前的数量", 3},
    {"was_unit", "TEXT", TextOrNull, "修改前的单位", 3},
    {"was_price", "TEXT", PriceOrNull, "修改前的单价", 3},
    {"now_qty", "TEXT", QuantityOrNull, "修改后的数量", 3},
    {"now_unit", "TEXT", TextOrNull, "修改后的单位", 3},
    {"now_price", "TEXT", PriceOrNull, "修改后的单价", 3},
    {"was_party", "TEXT", TextOrNull, "修改前的往来单位", 4},
    {"was_credit", "INTEGER", FlagOrNull, "修改前的赊账", 4},
    {"was_paid", "TEXT", PaymentsOrNull, "修改前的付款", 4},
    {"now_party", "TEXT", TextOrNull, "修改后的往来单位", 4},
    {"now_credit", "INTEGER", FlagOrNull, "修改后的赊账", 4},
    {"now_paid", "TEXT", PaymentsOrNull, "修改后的付款", 4},
    {"batch", "INTEGER", IntegerOrNull, "所属操作", 5},
    {"was_close", "TEXT", CloseOrNull, "修改前的日结", 6},
    {"now_close", "TEXT", CloseOrNull, "修改后的日结", 6},
    {"source", "TEXT", TextOrNull, "来源", 6},
};
// A change of a day's close (its saving, its reopening) is recorded with the close as it
// was and as it became, in `was_close` and `now_close`, Null where there was none, and
// entry 0.
// `batch` ties the records of one change made to several entries at once (a payment spread
// over them): each holds the number of the first, and undo and redo take them together.
// Null for a change of one entry.
const Index kLogIndexes[] = {{"tb_log_entry", "(entry)"},
                             {"tb_log_state", "(state, seq)"},
                             {"tb_log_batch", "(batch)", "batch IS NOT NULL"}};

// The deleted entries, as they were, and when they were deleted.
const Column kBin[] = {
    {"id", "INTEGER PRIMARY KEY", Key, "编号"},
    {"Ptime", "TEXT", TimeStampOrNull, "时间"},
    {"Plx", "TEXT", TextOrNull, "类别"},
    {"Pname", "TEXT", TextOrNull, "品名"},
    {"Pcon", "TEXT", TextOrNull, "金额"},
    {"Pbz", "TEXT", TextOrNull, "备注"},
    {"deleted", "TEXT NOT NULL", TimeStamp, "删除时间"},
    {"Pqty", "TEXT", QuantityOrNull, "数量", 3},
    {"Punit", "TEXT", TextOrNull, "单位", 3},
    {"Pprice", "TEXT", PriceOrNull, "单价", 3},
    {"Pparty", "TEXT", TextOrNull, "往来单位", 4},
    {"Pcredit", "INTEGER", FlagOrNull, "赊账", 4},
    {"Ppaid", "TEXT", PaymentsOrNull, "付款", 4},
};
// The bin lists the newest deletion first; this index holds each number beside its
// time, so the list is read without reading the rows.
const Index kBinIndexes[] = {{"tb_bin_deleted", "(deleted)"}};

// The days closed: the figures when the close was saved, the cash counted (Null when not
// given), the note, when it was saved, and when it was opened again (Null while it stands).
const Column kCloses[] = {
    {"id", "INTEGER PRIMARY KEY", Key, "编号"},
    {"day", "TEXT NOT NULL", Day, "日期"},
    {"entries", "INTEGER NOT NULL", Count, "笔数"},
    {"bought", "INTEGER NOT NULL", Cents, "买入"},
    {"sold", "INTEGER NOT NULL", Cents, "卖出"},
    {"credit_bought", "INTEGER NOT NULL", Cents, "赊账买入"},
    {"credit_sold", "INTEGER NOT NULL", Cents, "赊账卖出"},
    {"unpaid_bought", "INTEGER NOT NULL", Cents, "赊账未付"},
    {"unpaid_sold", "INTEGER NOT NULL", Cents, "赊账未收"},
    {"received", "INTEGER NOT NULL", Cents, "收回欠款"},
    {"paid_out", "INTEGER NOT NULL", Cents, "付出欠款"},
    {"opening", "INTEGER", CentsOrNull, "上日结存"},
    {"counted", "INTEGER", CentsOrNull, "实点现金"},
    {"note", "TEXT NOT NULL", Text, "备注"},
    {"saved", "TEXT NOT NULL", TimeStamp, "结账时间"},
    {"reopened", "TEXT", TimeStampOrNull, "重新打开时间"},
};

// One close a day.
const Index kCloseIndexes[] = {{"tb_close_day", "(day)", nullptr, true}};

const Table kTables[] = {
    {"tb_jy", kJournal, kJournalIndexes, Copy::Rows, "第 %1 号记录的"},
    {"tb_buy", kBuyNames, {}, Copy::Rows, "买入品名中第 %1 个"},
    {"tb_sell", kSellNames, {}, Copy::Rows, "卖出品名中第 %1 个"},
    {"tb_pwd", kPassword, {}, Copy::PasswordRow, "它的"},
    {"tb_sysinf", kSettings, {}, Copy::Settings, "设置中第 %1 行的"},
    {"tb_log", kLog, kLogIndexes, Copy::Rows, "第 %1 条修改记录的", 2},
    {"tb_bin", kBin, kBinIndexes, Copy::Rows, "回收站中第 %1 号记录的", 2},
    {"tb_supplier", kSuppliers, {}, Copy::Rows, "供应商中第 %1 个", 4},
    {"tb_customer", kCustomers, {}, Copy::Rows, "客户中第 %1 个", 4},
    {"tb_close", kCloses, kCloseIndexes, Copy::Rows, "日结中第 %1 条的", 6},
};

const Setting kSettingRows[] = {
    {"booladd", "0", SettingRule::Flag, "选项 booladd"},
    {"boolbuy", "0", SettingRule::Flag, "选项 boolbuy"},
    {"datapath", "", SettingRule::Text, "备份路径"},
    // The query window's balance column.
    {"boolbalance", "0", SettingRule::Flag, "选项 boolbalance", false},
    // The copies the program makes on its own: on unless turned off, and their folder
    // (backups/ beside the data file when empty).
    {"autobak", "1", SettingRule::Flag, "选项 autobak", false},
    {"autobakdir", "", SettingRule::Text, "自动备份目录", false},
    // The book's own identity, made with the file and carried by its copies, so that the
    // copies of two books in one folder (one USB stick for two PCs) stay apart.
    {"bookid", "", SettingRule::Text, "账本标识", false},
    // The shop's ledger: quantities and unit prices in the entry dialogs and the lists.
    {"boolqty", "0", SettingRule::Flag, "选项 boolqty", false},
    // And counterparties, credit and payments.
    {"boolcredit", "0", SettingRule::Flag, "选项 boolcredit", false},
    // And the day's close.
    {"boolclose", "0", SettingRule::Flag, "选项 boolclose", false},
    // And the import of payment bills, with where each format's item names come from
    // (1: the counterparty, 0: the goods).
    {"boolimport", "0", SettingRule::Flag, "选项 boolimport", false},
    {"billitem0", "0", SettingRule::Flag, "选项 billitem0", false},
    {"billitem1", "0", SettingRule::Flag, "选项 billitem1", false},
    {"billitem2", "0", SettingRule::Flag, "选项 billitem2", false},
    {"billitem3", "0", SettingRule::Flag, "选项 billitem3", false},
};

int columnSince(const Table& t, const Column& c) {
    return c.since ? c.since : t.since;
}

// The names of the tables and indexes the file holds.
QSet<QString> namesIn(Db& db) {
    QSet<QString> names;
    Stmt q(db, "SELECT name FROM sqlite_schema WHERE type IN ('table', 'index')");
    while (q.step())
        names.insert(q.text(0));
    return names;
}

// The table's columns as the file has them, in lower case (the engine matches names in
// any case); empty when it lacks the table.
QSet<QString> columnsIn(Db& db, const Table& t) {
    // The name is the description's own; nothing from the file or the user goes in here.
    const QByteArray sql = QByteArrayLiteral("PRAGMA table_info(") + t.name + ')';
    Stmt info(db, sql.constData());
    QSet<QString> present;
    while (info.step())
        present.insert(info.text(1).toLower());
    return present;
}

bool hasTablesOf(Db& db, int version) {
    const QSet<QString> names = namesIn(db);
    for (const Table& t : kTables)
        if (t.since == version && !names.contains(QLatin1String(t.name)))
            return false;
    return true;
}

QByteArray indexStatement(const Table& t, const Index& i, bool ifMissing) {
    return QByteArray("CREATE ") + (i.unique ? "UNIQUE " : "") + "INDEX " +
           (ifMissing ? "IF NOT EXISTS " : "") + i.name + " ON " + t.name + ' ' + i.columns +
           (i.where ? QByteArray(" WHERE ") + i.where : QByteArray()) + ';';
}

void setVersion(Db& db) {
    db.exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kVersion)).constData());
}

} // namespace

std::span<const EntryValue> entryValues() {
    return kEntryValues;
}

QByteArray entryColumns(const char* prefix) {
    QByteArray out;
    for (const EntryValue& v : kEntryValues)
        out += (out.isEmpty() ? "" : ", ") + QByteArray(prefix) + v.column;
    return out;
}

QByteArray logColumns(const char* side, const char* prefix) {
    QByteArray out;
    for (const EntryValue& v : kEntryValues)
        out += (out.isEmpty() ? "" : ", ") + QByteArray(prefix) + side + '_' + v.logName;
    return out;
}

QByteArray holdsSide(const char* entry, const char* log, const char* side) {
    QByteArray out;
    for (const EntryValue& v : kEntryValues)
        out += (out.isEmpty() ? "" : " AND ") + QByteArray(entry) + '.' + v.column + " IS " + log +
               '.' + side + '_' + v.logName;
    return out;
}

QByteArray entryColumnsIn(Db& db, const char* table, const char* prefix) {
    const Table* t = Schema::table(QString::fromLatin1(table));
    const QSet<QString> present = t ? columnsIn(db, *t) : QSet<QString>();
    QByteArray out;
    for (const EntryValue& v : kEntryValues)
        out +=
            (out.isEmpty() ? "" : ", ") + (present.contains(QString::fromLatin1(v.column).toLower())
                                               ? QByteArray(prefix) + v.column
                                               : QByteArray("NULL"));
    return out;
}

QByteArray logColumnsIn(Db& db, const char* side, const char* prefix) {
    const QSet<QString> present = columnsIn(db, *table(u"tb_log"));
    QByteArray out;
    for (const EntryValue& v : kEntryValues) {
        const QByteArray name = QByteArray(side) + '_' + v.logName;
        out += (out.isEmpty() ? "" : ", ") +
               (present.contains(QString::fromLatin1(name)) ? prefix + name : QByteArray("NULL"));
    }
    return out;
}

QByteArray columnIn(Db& db, const char* table, const char* column) {
    const Table* t = Schema::table(QString::fromLatin1(table));
    const bool present = t && columnsIn(db, *t).contains(QString::fromLatin1(column).toLower());
    return present ? QByteArray(column) : QByteArray("NULL");
}

std::span<const Table> tables() {
    return kTables;
}

const Table* table(QStringView name) {
    for (const Table& t : kTables)
        if (name == QLatin1String(t.name))
            return &t;
    return nullptr;
}

std::span<const Setting> settings() {
    return kSettingRows;
}

QByteArray createStatements(const Table& t, bool ifMissing) {
    QByteArray sql = QByteArray("CREATE TABLE ") + (ifMissing ? "IF NOT EXISTS " : "") + t.name;
    for (const Column& c : t.columns)
        sql += (&c == &t.columns.front() ? " (" : ", ") + QByteArray(c.name) + ' ' + c.declaration;
    sql += ");";
    for (const Index& i : t.indexes)
        sql += indexStatement(t, i, ifMissing);
    return sql;
}

void create(Db& db) {
    for (const Table& t : kTables)
        db.exec(createStatements(t).constData());
    Stmt(db, "INSERT INTO tb_pwd (pwd) VALUES (?1)").bind(1, Password::kInitMark).step();
    Stmt add(db, "INSERT INTO tb_sysinf (syskey, sysvalue) VALUES (?1, ?2)");
    for (const Setting& s : kSettingRows) {
        if (!s.atFirstStart)
            continue;
        add.bind(1, QString::fromLatin1(s.key)).bind(2, QString::fromUtf8(s.initial)).step();
        add.reset();
    }
    setVersion(db);
}

void upgrade(Db& db) {
    for (const Table& t : kTables) {
        const QSet<QString> present = columnsIn(db, t);
        if (present.isEmpty()) {
            db.exec(createStatements(t, true).constData());
            continue;
        }
        // Only a column that came after its table is added: a file that an earlier program
        // made without the journal's id keeps reading its row id.
        for (const Column& c : t.columns)
            if (columnSince(t, c) > t.since &&
                !present.contains(QString::fromLatin1(c.name).toLower()))
                db.exec(QByteArray("ALTER TABLE " + QByteArray(t.name) + " ADD COLUMN " + c.name +
                                   ' ' + c.declaration)
                            .constData());
        for (const Index& i : t.indexes)
            db.exec(indexStatement(t, i, true).constData());
    }
    Stmt version(db, "PRAGMA user_version");
    version.step();
    const bool older = version.int64(0) < kVersion;
    version.reset();
    if (older)
        setVersion(db);
}

bool isCurrent(Db& db) {
    const QSet<QString> names = namesIn(db);
    for (const Table& t : kTables) {
        if (!names.contains(QLatin1String(t.name)))
            return false;
        for (const Index& i : t.indexes)
            if (!names.contains(QLatin1String(i.name)))
                return false;
        // Every column that came after its table is there once upgrade() ran.
        QSet<QString> present;
        for (const Column& c : t.columns) {
            if (columnSince(t, c) == t.since)
                continue;
            if (present.isEmpty())
                present = columnsIn(db, t);
            if (!present.contains(QString::fromLatin1(c.name).toLower()))
                return false;
        }
    }
    return true;
}

bool hasChangeTables(Db& db) {
    return hasTablesOf(db, 2);
}

bool hasCloseTable(Db& db) {
    return hasTablesOf(db, 6);
}

bool hasTables(Db& db) {
    return hasTablesOf(db, 1);
}

Status checkUsable(Db& db) {
    for (const Table& t : kTables) {
        const QSet<QString> present = columnsIn(db, t);
        // A table that came later is made by the first change (an earlier version's file).
        if (present.isEmpty() && t.since > 1)
            continue;
        for (const Column& c : t.columns) {
            const QString name = QString::fromLatin1(c.name);
            // Files that earlier programs made may lack the journal's id; its row id serves.
            const bool required = columnSince(t, c) <= t.since && !(c.rule == Key && t.since == 1);
            if (required && !present.contains(name.toLower()))
                return Error{
                    QStringLiteral("表 %1 缺少 %2 列").arg(QString::fromLatin1(t.name), name)};
        }
    }
    Stmt version(db, "PRAGMA user_version");
    version.step();
    if (version.int64(0) > kVersion)
        return Error{QStringLiteral("它由更新版本的本软件写成（文件版本 %1），本版本不能使用")
                         .arg(version.int64(0))};
    return Done{};
}

bool hasPasswordRow(Db& db) {
    Stmt q(db, "SELECT count(*) FROM (SELECT 1 FROM tb_pwd LIMIT 1)");
    q.step();
    return q.int64(0) > 0;
}

namespace {
// Whether the journal may hold a row of the partial index `index` (of `condition`), which
// came with `column`: none without the column, none when the index is empty.
bool mayHold(Db& db, const char* column, const char* index, const char* condition) {
    if (!columnsIn(db, kTables[0]).contains(QString::fromLatin1(column).toLower()))
        return false;
    Stmt known(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = ?1");
    known.bind(1, QString::fromLatin1(index)).step();
    if (known.int64(0) == 0)
        return true;
    // The name and condition are the description's own.
    const QByteArray sql = QByteArray("SELECT EXISTS (SELECT 1 FROM tb_jy INDEXED BY ") + index +
                           " WHERE " + condition + ')';
    Stmt any(db, sql.constData());
    any.step();
    return any.int64(0) != 0;
}
} // namespace

bool mayHoldMeasures(Db& db) {
    return mayHold(db, "Pqty", "tb_jy_measured", kMeasured);
}

bool mayHoldCredit(Db& db) {
    return mayHold(db, "Pparty", "tb_jy_credited", kCredited);
}

void ensureTimeIndex(Db& db) {
    db.exec(indexStatement(kTables[0], kJournalIndexes[0], true).constData());
}

} // namespace Schema
