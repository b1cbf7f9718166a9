#pragma once

#include <QByteArray>
#include <QString>

// The key of a data file that has a logon password. The engine keeps a random salt of
// its own in the clear at the start of every file; the key is Argon2id of the password
// with that salt, handed to the engine as a raw key, so a copied file or a backup opens
// for no one who lacks the password, and every guess costs a memory-hard derivation.
// A file without a password stays keyed with the database password setting.
namespace FileKey {

// The salt at the start of the file at `path`; empty when the file is shorter.
QByteArray saltOf(const QString& path);

// The engine's raw key (x'…') for the password and the salt; empty when the machine has
// not the memory for the derivation or the salt is not a salt.
QByteArray forPassword(const QString& password, const QByteArray& salt);

// The same with the salt read from the file at `path`.
QByteArray forFile(const QString& path, const QString& password);

// Overwrites a key that is no longer needed.
void forget(QByteArray& key);

} // namespace FileKey
