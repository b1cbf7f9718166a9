#pragma once

#include "CopySummary.h"
#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Copies of the data file that the program makes on its own (the first start of a day, the
// end of a run that changed something), in a folder of their own names beside the safety
// copies: "auto-20261213-093000.hdb". A copy counts only once it is verified: byte for
// byte what was read from the data file under one lock, opened with the file's key, every
// page sound (which each page's code proves), and every row read back, as many as the data
// file held then. A copy that fails is removed and never pushes out a good one. The newest
// good copy of each of the last 7 days, 4 ISO weeks and 12 months that have one is kept;
// the rest go. The folder is backups/ beside the data file, or one the user chose.
//
// The copies belong to their book: each carries the data file's identity (its bookid), and
// only copies of this book that open with its key count, for retention, for the newest
// copy and for whether one is due today. A copy of another book in the same folder is never
// removed nor taken for this one's; a copy dated after now (made once with the clock wrong)
// does not count; a copy that does not open is left alone and does not hide a good one.
//
// It opens connections of its own to the data file and its copies, so that it may run on
// a thread of its own beside the window's session.
class AutoBackup {
public:
    // Without `bookId` (a file whose identity does not read) every copy that opens with
    // the key is taken for this book's.
    AutoBackup(QString dataPath, QByteArray key, QString folder = {}, QString bookId = {});

    // The folder of the copies: backups/ beside the data file unless another was given.
    const QString& folder() const { return m_folder; }
    // Whether the folder is on the disk that holds the data file: a broken disk takes the
    // copies with the books.
    bool onTheDataDisk() const;

    struct Copy {
        QString path;
        QDateTime made;
        CopySummary summary;
        bool opens = true; // with the key it was made with
    };
    // Makes a verified copy, dated `now`, and lets go of the copies retention no longer
    // keeps. The error says why not; no part of a failed copy is left.
    Result<Copy> makeCopy(const QDateTime& now);
    // Keeps a verified copy of the data file as it is before its first password, apart from
    // the rotation, under a name of its own ("before-password-20261213-093000.hdb") in
    // backups/ beside the data file and in the chosen folder too: the one way back from a
    // forgotten password. Returns the copy in backups/.
    Result<Copy> keepBeforePassword(const QDateTime& now);
    static bool isBeforePasswordName(const QString& name);

    // Removes what a copy killed midway left in a folder chosen for the copies (a .part
    // beside them), once it is older than any copy in progress could be: another book's
    // program may be writing into the same folder now. backups/ is removeLeftovers()'s.
    void removeLeftovers(const QDateTime& now) const;
    static constexpr int kPartMinutes = 10;

    // Whether the day of `now` has no copy of this book yet: the first start of a day
    // makes one.
    bool dueOn(const QDateTime& now) const;
    // The newest copy of this book made up to now, with its count of entries and the
    // newest one's time (not its sums, which take a read of every row); when none opens,
    // the newest that does not (opens false); none when there is neither.
    std::optional<Copy> newest() const;
    // When each copy of this book made up to `now` was made, newest first.
    QList<QDateTime> copies(const QDateTime& now) const;

    // Which of the copies made at `made` retention keeps: the newest of each of the last 7
    // days, 4 ISO weeks and 12 months that have one.
    static QList<QDateTime> kept(QList<QDateTime> made);
    static constexpr int kDays = 7, kWeeks = 4, kMonths = 12;
    // When the copy of that file name was made ("auto-20261213-093000.hdb"); invalid for
    // a name that is not one of the program's copies.
    static QDateTime madeOf(const QString& name);

private:
    QString pathOf(const QDateTime& made) const;
    // Every file named as a copy in the folder, made up to `now`, newest first, each
    // opened with the key: this book's, another book's, or one that does not open.
    enum class Whose { Ours, Others, Unopened };
    struct Found {
        QDateTime made;
        Whose whose = Whose::Unopened;
        CopySummary summary; // the count and the newest entry, for this book's
    };
    QList<Found> survey(const QDateTime& now) const;
    // Writes a verified copy of the data file at `path` (through `path`.part), dated `now`;
    // the error starts with `prefix`.
    Result<Copy> writeVerified(const QString& path, const QDateTime& now, const QString& prefix);
    // A folder the user chose that is missing (a USB stick pulled) is never made again.
    Status chosenFolderThere() const;
    // What a copy must hold: as many entries as the file held then.
    struct Expected {
        qint64 entries = 0;
    };
    // What the copy holds, once it is found to be what was read.
    Result<CopySummary> checkCopy(const QString& path, const Expected& expected) const;
    void retain(const QDateTime& now) const;

    QString m_dataPath;
    QByteArray m_key;
    bool m_chosenFolder; // by the user, not backups/ beside the data file
    QString m_folder;
    QString m_bookId;
};
