#include "AutoBackup.h"

#include "Clock.h"
#include "CopySummary.h"
#include "DataFile.h"
#include "EngineError.h"
#include "FileCopy.h"
#include "FreshFile.h"
#include "Phase.h"
#include "Sqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

const QString kPrefix = QStringLiteral("auto-");
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString kBeforePassword = QStringLiteral("before-password-");

// Keeps the newest of each of the last `count` periods that have a copy, as `periodOf`
// names them; `newestFirst` is sorted so.
void keepNewestOf(const QList<QDateTime>& newestFirst, int count,
                  const std::function<qint64(const QDateTime&)>& periodOf, QSet<QDateTime>& keep) {
    QSet<qint64> periods;
    for (const QDateTime& t : newestFirst) {
        const qint64 p = periodOf(t);
        if (periods.contains(p))
            continue;
        if (periods.size() == count)
            return;
        periods.insert(p);
        keep.insert(t);
    }
}

} // namespace

QDateTime AutoBackup::madeOf(const QString& name) {
    static const QRegularExpression named(QStringLiteral("^auto-(\\d{8}-\\d{6})\\.hdb$"));
    const QRegularExpressionMatch m = named.match(name);
    return m.hasMatch() ? QDateTime::fromString(m.captured(1), kStampFormat) : QDateTime();
}

AutoBackup::AutoBackup(QString dataPath, QByteArray key, QString folder, QString bookId)
    : m_dataPath(std::move(dataPath)), m_key(std::move(key)), m_chosenFolder(!folder.isEmpty()),
      m_folder(folder.isEmpty() ? DataFile::safetyCopyFolder(m_dataPath) : std::move(folder)),
      m_bookId(std::move(bookId)) {}

QString AutoBackup::pathOf(const QDateTime& made) const {
    return QDir(m_folder).filePath(kPrefix + made.toString(kStampFormat) + QStringLiteral(".hdb"));
}

bool AutoBackup::onTheDataDisk() const {
    struct stat folder {
    }, data{};
    return ::stat(QFile::encodeName(m_folder).constData(), &folder) == 0 &&
           ::stat(QFile::encodeName(QFileInfo(m_dataPath).absolutePath()).constData(), &data) ==
               0 &&
           folder.st_dev == data.st_dev;
}

QList<AutoBackup::Found> AutoBackup::survey(const QDateTime& now) const {
    QList<Found> found;
    for (const QString& name : QDir(m_folder).entryList(QDir::Files))
        if (const QDateTime t = madeOf(name); t.isValid() && t <= now)
            found.append(Found{t, Whose::Unopened, {}});
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.made > b.made; });
    for (Found& f : found) {
        try {
            auto db = Db::openExisting(pathOf(f.made), m_key);
            Stmt id(*db, "SELECT sysvalue FROM tb_sysinf WHERE syskey = 'bookid' "
                         "ORDER BY rowid LIMIT 1");
            const QString of = id.step() ? id.text(0) : QString();
            // A copy made before books had an identity is this book's only in backups/
            // beside its data file, which is the book's alone.
            const bool ours =
                m_bookId.isEmpty() || of == m_bookId || (of.isEmpty() && !m_chosenFolder);
            f.whose = ours ? Whose::Ours : Whose::Others;
            if (ours)
                f.summary = CopySummary::count(*db);
        } catch (const SqlError&) {
            f.whose = Whose::Unopened; // damaged since, or another key guards it
        }
    }
    return found;
}

QList<QDateTime> AutoBackup::copies(const QDateTime& now) const {
    QList<QDateTime> made;
    for (const Found& f : survey(now))
        if (f.whose == Whose::Ours)
            made << f.made;
    return made;
}

bool AutoBackup::dueOn(const QDateTime& now) const {
    const QList<QDateTime> made = copies(now);
    return std::none_of(made.begin(), made.end(),
                        [&](const QDateTime& t) { return t.date() == now.date(); });
}

std::optional<AutoBackup::Copy> AutoBackup::newest() const {
    const QList<Found> found = survey(Clock::now());
    std::optional<Copy> unopened;
    for (const Found& f : found) {
        if (f.whose == Whose::Ours)
            return Copy{pathOf(f.made), f.made, f.summary, true};
        if (f.whose == Whose::Unopened && !unopened)
            unopened = Copy{pathOf(f.made), f.made, {}, false};
    }
    return unopened;
}

QList<QDateTime> AutoBackup::kept(QList<QDateTime> made) {
    std::sort(made.begin(), made.end(), std::greater<>());
    QSet<QDateTime> keep;
    keepNewestOf(
        made, kDays, [](const QDateTime& t) { return t.date().toJulianDay(); }, keep);
    keepNewestOf(
        made, kWeeks,
        [](const QDateTime& t) {
            int year = 0;
            const int week = t.date().weekNumber(&year);
            return qint64(year) * 100 + week;
        },
        keep);
    keepNewestOf(
        made, kMonths,
        [](const QDateTime& t) { return qint64(t.date().year()) * 100 + t.date().month(); }, keep);
    QList<QDateTime> out(keep.begin(), keep.end());
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

void AutoBackup::retain(const QDateTime& now) const {
    // Only this book's good copies count and go; nothing else in the folder is touched.
    const QList<QDateTime> made = copies(now);
    const QList<QDateTime> keep = kept(made);
    for (const QDateTime& t : made)
        if (!keep.contains(t))
            QFile::remove(pathOf(t));
}

Result<CopySummary> AutoBackup::checkCopy(const QString& path, const Expected& expected) const {
    // A file that opens with the key, every page sound (each page's code covers its bytes
    // and its number, so a page written wrong, elsewhere or not at all is found); every row
    // read back, as many as the data file held then; and every value one a restore takes,
    // as a manual backup's are: a copy that its restore would refuse is no copy. The pages
    // and the rows are checked side by side, each over a connection of its own to the copy
    // (at 10^6 entries 0.7 s each).
    const auto unreadable = [](const SqlError& e) {
        return Error{QStringLiteral("副本无法读出：%1").arg(EngineError::describe(e))};
    };
    Status sound = Done{};
    std::thread pages([&] {
        try {
            auto copy = Db::openExisting(path, m_key);
            sound = FreshFile::checkSound(*copy);
            if (!sound)
                sound = Error{QStringLiteral("副本未通过检查：%1").arg(sound.error())};
        } catch (const SqlError& e) {
            sound = unreadable(e);
        }
    });
    Result<CopySummary> held = Error{QString()};
    try {
        auto copy = Db::openExisting(path, m_key);
        QString table;
        if (Status s = FreshFile::checkRows(*copy, &table); !s)
            held = Error{FreshFile::unrestorable(s.error(), table)};
        else
            held = CopySummary::read(*copy);
    } catch (const SqlError& e) {
        held = unreadable(e);
    }
    pages.join();
    // A damaged page explains whatever the rows showed.
    if (!sound)
        return Error{sound.error()};
    if (held && held->entries != expected.entries)
        return Error{QStringLiteral("副本的记录条数与数据文件不符")};
    return held;
}

Result<AutoBackup::Copy> AutoBackup::makeCopy(const QDateTime& now) {
    const QString prefix = QStringLiteral("自动备份失败：");
    // The program's own folder is the user's alone; a folder the user chose keeps the
    // rights it has (a USB stick may not take any), and only the copies are private. One
    // that is missing is never made again: a stick that was pulled would have its folder
    // made on the PC's own disk, and the copy said to be safe there.
    if (Status s = chosenFolderThere(); !s)
        return Error{prefix + s.error()};
    if (!m_chosenFolder)
        if (Status s = DataFile::makeCopyFolder(m_folder); !s)
            return Error{prefix + s.error()};
    Result<Copy> copy = writeVerified(pathOf(now), now, prefix);
    if (copy)
        retain(now);
    return copy;
}

Status AutoBackup::chosenFolderThere() const {
    if (!m_chosenFolder || QFileInfo(m_folder).isDir())
        return Done{};
    return Error{QStringLiteral("备份目录 %1 不存在：U 盘没有插上？")
                     .arg(QDir::toNativeSeparators(m_folder))};
}

Result<AutoBackup::Copy> AutoBackup::keepBeforePassword(const QDateTime& now) {
    const QString prefix = QStringLiteral("无法备份设置密码前的数据：");
    const QString name = kBeforePassword + now.toString(kStampFormat) + QStringLiteral(".hdb");
    const QString safety = DataFile::safetyCopyFolder(m_dataPath);
    if (Status s = DataFile::makeCopyFolder(safety); !s)
        return Error{prefix + s.error()};
    Result<Copy> kept = writeVerified(QDir(safety).filePath(name), now, prefix);
    if (!kept || !m_chosenFolder)
        return kept;
    // And where the other copies go (a USB stick), so that it outlives the PC's disk.
    if (Status s = chosenFolderThere(); !s)
        return Error{prefix + s.error()};
    Result<Copy> there = writeVerified(QDir(m_folder).filePath(name), now, prefix);
    return there ? kept : there;
}

void AutoBackup::removeLeftovers(const QDateTime& now) const {
    if (!m_chosenFolder)
        return;
    QDir folder(m_folder);
    for (const QFileInfo& f : folder.entryInfoList({QStringLiteral("*.hdb.part")}, QDir::Files)) {
        const QString name = f.fileName().chopped(5);
        if ((madeOf(name).isValid() || isBeforePasswordName(name)) &&
            f.lastModified().addSecs(kPartMinutes * 60) < now)
            folder.remove(f.fileName());
    }
}

bool AutoBackup::isBeforePasswordName(const QString& name) {
    static const QRegularExpression named(QStringLiteral("^before-password-\\d{8}-\\d{6}\\.hdb$"));
    return named.match(name).hasMatch();
}

Result<AutoBackup::Copy> AutoBackup::writeVerified(const QString& path, const QDateTime& now,
                                                   const QString& prefix) {
    // One a second at most: a second copy in the same second would only repeat the first.
    const Copy made{path, now, {}, true};
    if (QFileInfo::exists(made.path))
        return Error{prefix + QStringLiteral("%1 已经存在").arg(made.path)};
    const QString part = made.path + QStringLiteral(".part");
    QFile out(part);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Error{prefix + FileCopy::cannotWrite(out).message};
    FileCopy::ownerOnly(out);
    struct RemovePart {
        const QString& path;
        ~RemovePart() { QFile::remove(path); }
    } cleanup{part};
    Copy copy = made;
    Expected expected;
    int error = 0;
    qint64 size = 0;
    try {
        // A read keeps writers out until the copy is whole, so that it is one state of the
        // file; the bytes come through the engine's own handle, which holds the lock. Only
        // the count (from the smallest index) and the bytes are taken under it; the sums (a
        // read of every row), the sync and the check come after: the window's writes wait
        // for the bytes alone, 56 ms at 10^6 entries.
        auto db = Db::openExisting(m_dataPath, m_key);
        Transaction read(*db, Transaction::Kind::Read);
        Stmt count(*db, "SELECT count(*) FROM tb_jy");
        count.step();
        expected.entries = count.int64(0);
        db->readFileBytes([&](QByteArrayView piece) {
            size += piece.size();
            if (out.write(piece.data(), piece.size()) != piece.size())
                error = errno ? errno : EIO;
            return !error;
        });
    } catch (const SqlError& e) {
        return Error{prefix + QStringLiteral("无法读取数据文件：%1").arg(EngineError::describe(e))};
    }
    if (error)
        return Error{prefix + FileCopy::cannotWrite(part, error, size).message};
    if (Status s = FileCopy::sync(out, size); !s)
        return Error{prefix + s.error()};
    out.close();
    Phase::reach("copy written");
    const Result<CopySummary> held = checkCopy(part, expected);
    if (!held)
        return Error{prefix + held.error()};
    copy.summary = *held;
    Phase::reach("copy verified");
    // Never over another copy: a rename that finds the name taken fails.
    if (Status s = FileCopy::putNew(part, made.path); !s)
        return Error{prefix + s.error()};
    Phase::reach("copy named");
    return copy;
}
