/*
 * Turns a password and the salt at the start of a data file into the raw key text. forFile passes
 * what saltOf reads to forPassword, which derives the key and writes both out as hex; a failure at
 * either step comes back as an empty array.
 */
#include "FileKey.h"

#include "Password.h"

#include <QFile>

#include <sodium.h>

namespace FileKey {

namespace {
constexpr int kKeyBytes = 32;

QByteArray hex(const unsigned char* bytes, size_t n) {
    // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters, and the chop
    // leaves 64.
    QByteArray out(int(2 * n + 1), Qt::Uninitialized);
    sodium_bin2hex(out.data(), size_t(out.size()), bytes, n);
    out.chop(1);
    return out;
}
} // namespace

QByteArray saltOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(crypto_pwhash_SALTBYTES);
    return salt.size() == crypto_pwhash_SALTBYTES ? salt : QByteArray();
}

QByteArray forPassword(const QString& password, const QByteArray& salt, Strength strength) {
    // The empty salt of an unreadable or short file stops here; sodium_init returns 1 when already
    // initialised, so only a negative result fails.
    if (salt.size() != crypto_pwhash_SALTBYTES || sodium_init() < 0)
        return {};
    const unsigned long long passes = strength == Strength::Current
                                          ? Password::kArgonPasses
                                          : crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
    const size_t memory = Password::kArgonMemoryBytes;
    QByteArray p = password.toUtf8();
    unsigned char key[kKeyBytes];
    const int rc = crypto_pwhash(key, sizeof key, p.constData(), quint64(p.size()),
                                 reinterpret_cast<const unsigned char*>(salt.constData()), passes,
                                 memory, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(p.data(), size_t(p.size()));
    if (rc != 0)
        return {};
    QByteArray keyHex = hex(key, sizeof key);
    sodium_memzero(key, sizeof key);
    // 64 hex digits of key and 32 of salt make 99 characters with the x and quotes.
    QByteArray raw =
        "x'" + keyHex +
        hex(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size())) + "'";
    forget(keyHex);
    return raw;
}

QByteArray forFile(const QString& path, const QString& password, Strength strength) {
    return forPassword(password, saltOf(path), strength);
}

// data() detaches a shared array, so the wipe reaches the original bytes only when no other copy
// shares them.
void forget(QByteArray& key) {
    if (!key.isEmpty())
        sodium_memzero(key.data(), size_t(key.size()));
    key.clear();
}

} // namespace FileKey
