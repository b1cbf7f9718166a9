#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace DataFile {

inline const QString kFileName = QStringLiteral("data.hdb");

// The database password: QUILLORY_DB_KEY when set and not empty, otherwise the default.
// An empty key would leave the file unencrypted, so it never counts as set.
QByteArray key();

// The engine under the data file as it runs: "SQLCipher 4.6.1 community, SQLite 3.46.1".
QString engineVersion();

// Derives the key that the database password setting gives the data file at `path`, in
// advance: a start does it while the logon window waits for the password, so that Enter
// does not wait for the slow derivation. Safe on any thread.
void deriveKeyAhead(const QString& path, const QByteArray& key);

// data.hdb in the given program folder.
QString pathIn(const QString& folder);

// Where a start finds the data file. An installed copy (one that runs from the folder it
// was installed to) keeps each user's data in data.hdb in that user's own data folder,
// whoever runs it, root included; a start makes it when it is missing. A copy anywhere
// else is portable: the data file is beside it when its folder holds data.hdb, or can be
// written (the start makes it there), and in the user's data folder otherwise. A build
// folder without a data file is no place for the books (a clean rebuild removes it): the
// user's data folder is used.
struct Location {
    QString path;
    bool perUser = false;     // the user's own file: made by the start when missing
    bool portableNew = false; // beside the program, made by the start: none is there yet
};
Location locate(const QString& programDir, bool installed, bool programDirWritable,
                const QString& userDataDir, bool buildFolder = false);
// The same with the folder's real state and the user's standard data folder.
Location locate(const QString& programDir);
// Whether the program runs from a folder it is installed to.
bool isInstallFolder(const QString& programDir);
// The data file named on the command line: the user's own, made when missing.
Location named(const QString& path);
// Makes the folder of the user's own data file, the user's alone, when it is missing.
Status makeFolder(const Location& where);
// Makes the data file when missing where a start makes it (the user's own, with its
// folder as makeFolder() does; a portable copy's first), never elsewhere.
Status makeIfMissing(const Location& where, const QByteArray& key);

// The file a data path names, through every link: a data.hdb that links to another
// program folder's file is that file, so both lock and replace the same one. A path that
// names nothing yet is given back as it is.
QString resolveLinks(const QString& dataPath);

// The backup file in a chosen folder, joined with one separator: "/" gives "/databak.hdb".
QString backupFileIn(const QString& folder);

// Writes a new data file with the schema and the rows a first start needs, readable and
// writable by its owner only. Never touches an existing file: the file appears whole
// under its name or not at all.
Status create(const QString& path, const QByteArray& key);

// Whether the file at `path` is a whole Quillory data file that the program can use and
// that opens with `key`: the engine's quick check passes, every table and column the
// program uses is there, a password row too, and no later version wrote it. The error
// says why not.
Status check(const QString& path, const QByteArray& key);

// Whether `key` opens the file at `path`: its first page reads, or fails for a reason
// other than the key.
bool opensWith(const QString& path, const QByteArray& key);
// Whether `key` is the key of the file at `path` although its first page does not read,
// which no key then opens: the pages after it pass the engine's check with that key. A
// wrong key, a sound file and a file of one page all give false. Reads two pages.
bool firstPageDamaged(const QString& path, const QByteArray& key);
// Whether the file could be an encrypted data file at all: whole pages, and not a plain
// database. Anything else is not worth asking the user a password for.
bool mayBeKeyed(const QString& path);

// Whether the file at `path` may be a data file to restore from, judged before a byte of it
// is copied: a regular file (not a device or a pipe, which may never end), whole pages,
// encrypted (its first bytes are a random salt, never a plain database's name nor zeros),
// and room enough beside `dataPath` for its copy and the file made from it.
Status checkRestoreSource(const QString& path, const QString& dataPath);

// The name pattern (for QTemporaryFile) of a restore's copy beside the data file.
QString restoreTempTemplate(const QString& dataPath);
// The same for the copy that is keyed anew when the logon password changes.
QString rekeyTempTemplate(const QString& dataPath);
// The folder of the safety copies made before a restore or a wipe: backups/ beside it.
QString safetyCopyFolder(const QString& dataPath);
// Makes the folder of copies of the data file (backups/, or one the user chose) when it is
// missing, readable by its owner only; one an earlier version made readable by others is
// closed too, while a link the user made to a folder of his own is left as he set it.
Status makeCopyFolder(const QString& folder);
// The kind of file system that holds `folder` when it is one where SQLite's locks do not
// hold (NFS, SMB/CIFS, FUSE other than a local disk's: "nfs4", "cifs", "fuse.sshfs"): two
// PCs on one file there destroy it. Empty for a local disk.
QString sharedFileSystem(const QString& folder);
// The sync tool that owns `folder` or a folder above it ("Syncthing", "Dropbox",
// "Nextcloud"), by the marks each leaves in the folder it syncs; empty when none.
QString syncTool(const QString& folder);
// For tests: what sharedFileSystem() reports, instead of asking the system (an empty
// function asks it again).
void setFileSystemProbe(std::function<QString(const QString& folder)> probe);

// The path a file has or will have once made, with every link in it resolved.
QString realPath(const QString& path);
// The program's own executable, which no export may replace: the running one, unless a
// test named a copy of it with setProgramFile() (an empty path goes back to the running one).
QString programFile();
void setProgramFile(const QString& path);

// Whether a file in the safety-copy folder is a safety copy this program made
// ("data-20261213-093000-restore.hdb", "data-20261213-093000-init-2.hdb").
bool isSafetyCopyName(const QString& name);
// Removes what a restore, a change of key, the making of a new data file or a safety copy
// killed midway left beside the data file, by the exact names the program gives them.
// Only one Quillory works on a data file at a time, so nothing of these is still being
// written.
void removeLeftovers(const QString& dataPath);

} // namespace DataFile
