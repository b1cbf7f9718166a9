#include "FileKey.h"

#include <QFile>

#include <sodium.h>

namespace FileKey {

QByteArray saltOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(crypto_pwhash_SALTBYTES);
    return salt.size() == crypto_pwhash_SALTBYTES ? salt : QByteArray();
}

QByteArray forPassword(const QString& password, const QByteArray& salt) {
    if (salt.size() != crypto_pwhash_SALTBYTES || sodium_init() < 0)
        return {};
    QByteArray p = password.toUtf8();
    unsigned char key[32];
    const int rc = crypto_pwhash(key, sizeof key, p.constData(), quint64(p.size()),
                                 reinterpret_cast<const unsigned char*>(salt.constData()),
                                 crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(p.data(), size_t(p.size()));
    if (rc != 0)
        return {};
    char hex[2 * sizeof key + 1];
    sodium_bin2hex(hex, sizeof hex, key, sizeof key);
    sodium_memzero(key, sizeof key);
    QByteArray raw = "x'" + QByteArray(hex, 2 * int(sizeof key)) + "'";
    sodium_memzero(hex, sizeof hex);
    return raw;
}

QByteArray forFile(const QString& path, const QString& password) {
    return forPassword(password, saltOf(path));
}

void forget(QByteArray& key) {
    if (!key.isEmpty())
        sodium_memzero(key.data(), size_t(key.size()));
    key.clear();
}

} // namespace FileKey
