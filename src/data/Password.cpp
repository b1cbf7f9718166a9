/*
 * Judges a typed password against the stored one and makes the Argon2id strings, with libsodium
 * doing the hashing. The functions that call libsodium run sodium_init() first, which may be
 * repeated; its failure counts as a refusal or gives an empty hash.
 */
#include "Password.h"

#include <sodium.h>

namespace Password {
namespace {
bool verifyHash(const QString& stored, const QString& typed) {
    if (sodium_init() < 0)
        return false;
    const QByteArray h = stored.toLatin1();
    const QByteArray p = typed.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}
} // namespace

bool isHash(const QString& stored) {
    return stored.startsWith(QLatin1String("$argon2"));
}

bool isWellFormedHash(const QString& stored) {
    if (!isHash(stored) || sodium_init() < 0)
        return false;
    const QByteArray h = stored.toLatin1();
    // The call gives -1 only for a string it cannot parse; 1 means another cost, which is still
    // well formed.
    return crypto_pwhash_str_needs_rehash(h.constData(), kArgonPasses, kArgonMemoryBytes) != -1;
}

Verdict judge(const Stored& stored, const QString& typed) {
    if (!stored.present)
        return {true, false};
    if (!stored.value)
        return {false, false};
    const QString& p = *stored.value;
    if (p == kInitMark)
        return {typed.isEmpty() || typed == kInitMark, false};
    if (isHash(p))
        return {verifyHash(p, typed), false};
    // Hashes are dealt with above, or typing the stored hash itself would be accepted here.
    const bool ok = p == typed;
    return {ok, ok};
}

QString hash(const QString& password) {
    if (sodium_init() < 0)
        return {};
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, p.constData(), quint64(p.size()), kArgonPasses, kArgonMemoryBytes) !=
        0)
        return {};
    return QString::fromLatin1(out);
}

} // namespace Password
