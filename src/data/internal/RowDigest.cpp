/*
 * Feeds typed values into one running libsodium hash. Rows get no separator, so digests compare
 * only between reads with the same columns and row order.
 */
#include "RowDigest.h"

#include "Sqlite.h"

RowDigest::RowDigest() {
    crypto_generichash_init(&m_state, nullptr, 0, crypto_generichash_BYTES);
}

// The length goes in before the bytes so that neighbours cannot run together: "ab", "c" and "a",
// "bc" hash differently.
void RowDigest::add(char kind, QByteArrayView bytes) {
    const quint64 size = quint64(bytes.size());
    crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(&kind), 1);
    crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(&size), sizeof size);
    crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char*>(bytes.data()), size);
}

void RowDigest::addRow(const Stmt& q, int count) {
    for (int col = 0; col < count; ++col)
        add(q.isNull(col) ? 'n' : q.isInteger(col) ? 'i' : q.isText(col) ? 't' : 'o', q.utf8(col));
}

void RowDigest::addTexts(std::initializer_list<QByteArrayView> values) {
    // Tagged like addRow()'s text columns, so both give equal digests for equal texts.
    for (QByteArrayView v : values)
        add('t', v);
}

// Finalises the state: call it once, after the last value.
QByteArray RowDigest::result() {
    QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&m_state, reinterpret_cast<unsigned char*>(out.data()),
                             size_t(out.size()));
    return out;
}
