#include "CopySummary.h"

#include "Money.h"
#include "Password.h"
#include "Sqlite.h"

CopySummary CopySummary::read(Db& db) {
    CopySummary s;
    // One pass over the rows, in the engine's order: the sums as the list counts them, an
    // amount that is no number counting as 0.
    Stmt rows(db, "SELECT Plx, Pcon FROM tb_jy");
    while (rows.step()) {
        ++s.entries;
        const std::optional<qint64> cents = Money::readStored(rows.utf8(1));
        if (!cents)
            s.totals.countNotNumber();
        s.totals.count(rows.utf8(0), cents.value_or(0));
        if (s.totalCents && !Money::addChecked(*s.totalCents, cents.value_or(0)))
            s.totalCents.reset();
    }
    Stmt newest(db, "SELECT max(Ptime) FROM tb_jy"); // from the time index
    if (newest.step() && !newest.isNull(0))
        s.newest = newest.text(0);
    s.passwordRow = passwordRowIn(db);
    return s;
}

bool CopySummary::passwordRowIn(Db& db) {
    Stmt row(db, "SELECT pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
    return row.step() && (row.isNull(0) || row.text(0) != Password::kInitMark);
}

CopySummary CopySummary::count(Db& db) {
    CopySummary s;
    // Apart, so that each takes its shortcut: the count the smallest index, the newest
    // the end of the time index.
    Stmt count(db, "SELECT count(*) FROM tb_jy");
    count.step();
    s.entries = count.int64(0);
    Stmt newest(db, "SELECT max(Ptime) FROM tb_jy");
    if (newest.step() && !newest.isNull(0))
        s.newest = newest.text(0);
    s.totalCents.reset(); // not read
    return s;
}

bool CopySummary::sameFigures(const CopySummary& other) const {
    return entries == other.entries && totalCents == other.totalCents &&
           totals.buyCents() == other.totals.buyCents() &&
           totals.sellCents() == other.totals.sellCents() &&
           totals.notNumbers() == other.totals.notNumbers() &&
           totals.overflowed() == other.totals.overflowed();
}
