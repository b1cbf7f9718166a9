#pragma once

#include <QString>

#include <cstddef>

#include <optional>

// The logon password as kept in tb_pwd: an Argon2id string, or the mark that no
// password is set. Plain text from an older file is still understood once.
namespace Password {

inline const QString kInitMark = QStringLiteral("*initmark*");

// A stored password row: absent (no row), Null, or a text.
struct Stored {
    bool present = false;
    std::optional<QString> value; // nullopt = Null
};

struct Verdict {
    bool accepted = false;
    bool rehash = false; // accepted against plain text: store the hash from now on
};

// The logon rule: no row accepts anything; Null accepts nothing; the mark accepts the
// empty password (and itself); a hash accepts what it was made from; plain text is
// compared exactly.
Verdict judge(const Stored& stored, const QString& typed);

// The cost of every Argon2id derivation the program makes, of the stored hash and of the
// data file's key alike: 3 passes over 64 MiB, RFC 9106's second setting with one lane.
inline constexpr unsigned long long kArgonPasses = 3;
inline constexpr size_t kArgonMemoryBytes = size_t(64) << 20;

// An Argon2id string for the password, or an empty string when the machine is out of memory.
QString hash(const QString& password);

bool isHash(const QString& stored);
// Whether the stored value is an Argon2id string that a password can be checked against.
bool isWellFormedHash(const QString& stored);

} // namespace Password
