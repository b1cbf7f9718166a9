#pragma once

#include "Password.h"
#include "Result.h"

#include <QString>

#include <optional>

class DataSession;

// The logon and the password: which password opens the file, storing it as a hash, keying
// the file with it, and changing it.
class LogonStore {
public:
    explicit LogonStore(DataSession& session) : m_session(session) {}

    // The logon: a file keyed with its password opens only with the right one; then the
    // first row of tb_pwd decides. A file that has a password but is still keyed with the
    // setting is keyed with the password once the password has been accepted, and a
    // plain-text password from an older file is replaced by its hash. When that cannot be
    // written (file locked, disk full) the logon still succeeds, logonNotice() says why,
    // and the next logon tries again.
    Result<bool> checkLogon(const QString& typed);
    // What the last logon could not do although the password was right; empty when none.
    const QString& logonNotice() const { return m_logonNotice; }
    // Whether the last logon failed because the file's first page is damaged, while the
    // password (or the file's want of one) was right: only a restore from a backup helps.
    bool firstPageDamaged() const { return m_firstPageDamaged; }

    // The old password is checked as at the logon; the new one is stored as a hash and
    // the file keyed with it (with the setting when it is empty). A copy is changed and
    // keyed and then renamed over the file, so the file opens with the old password or
    // with the new one, whatever happens midway.
    enum class PasswordOutcome { Changed, WrongOld, Mismatch, NoPasswordRow };
    // Whether the logon asks for a password: the file is keyed with one, or its password
    // row holds one (anything but the "none set" mark).
    Result<bool> passwordSet();
    Result<PasswordOutcome> changePassword(const QString& oldPassword, const QString& new1,
                                           const QString& new2);

private:
    // What the password row says of a typed password.
    struct Checked {
        Password::Verdict verdict;
        bool passwordSet = false; // the row holds a password of the user's (text or hash)
        qint64 rowid = 0;
    };
    // Step one: opens the file with the setting's key or else the typed password's. True
    // when the password's key opened it, which proves the password; no value when no key
    // opens it.
    Result<std::optional<bool>> openFor(const QString& typed);
    // Step two: the password row's verdict.
    Result<Checked> judgeRow(const QString& typed, bool keyProvesPassword);
    // Step three, after an accepted logon: the hash instead of plain text, and the file
    // keyed with its password. Either may wait for the next logon; logonNotice() says why.
    void upgrade(const QString& typed, const Checked& c);
    // Instead of step three, for a file of an earlier version: the file written anew in
    // the current format, with the hash and the key from the password.
    void convert(const QString& typed, const Checked& c);

    DataSession& m_session;
    QString m_logonNotice;
    bool m_legacyKey = false; // the password opened the file with the earlier derivation
    bool m_firstPageDamaged = false;
};
