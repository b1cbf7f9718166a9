#pragma once

#include <QByteArray>
#include <QString>

// The key of a data file that has a logon password. The engine keeps a random salt of
// its own in the clear at the start of every file; the key is Argon2id of the password
// with that salt, handed to the engine as a raw key together with the salt (x'<key><salt>'),
// so a copied file or a backup opens for no one who lacks the password, every guess costs
// a memory-hard derivation, and a new file made with the key carries the same salt.
// A file without a password stays keyed with the database password setting.
namespace FileKey {

// How hard the derivation is. Current: 3 passes over 64 MiB, the second setting that
// RFC 9106 recommends (with one lane, as libsodium offers it). Legacy: 2 passes over 64
// MiB, which keyed the files of earlier versions; they are keyed anew when converted.
enum class Strength { Current, Legacy };

// The salt at the start of the file at `path`; empty when the file is shorter.
QByteArray saltOf(const QString& path);

// The engine's raw key with its salt for the password; empty when the machine has not
// the memory for the derivation or the salt is not a salt.
QByteArray forPassword(const QString& password, const QByteArray& salt,
                       Strength strength = Strength::Current);

// The same with the salt read from the file at `path`.
QByteArray forFile(const QString& path, const QString& password,
                   Strength strength = Strength::Current);

// Overwrites a key that is no longer needed.
void forget(QByteArray& key);

} // namespace FileKey
