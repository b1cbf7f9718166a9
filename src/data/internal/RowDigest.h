#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <sodium.h>

class Stmt;

// A digest of a table's rows, value by value, each with its kind: proves that a copy holds
// every column of every row as the source had it (a text "1" and a number 1 differ, and
// so do a Null and an empty text).
class RowDigest {
public:
    RowDigest();
    // Adds columns 0 .. count-1 of `q`'s current row.
    void addRow(const Stmt& q, int count);
    // Adds a row of texts.
    void addTexts(std::initializer_list<QByteArrayView> values);
    QByteArray result();

private:
    void add(char kind, QByteArrayView bytes);
    crypto_generichash_state m_state;
};
