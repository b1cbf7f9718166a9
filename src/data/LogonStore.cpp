#include "LogonStore.h"

#include "CopySummary.h"

#include "DataFile.h"
#include "FileOperations.h"
#include "FreshFile.h"
#include "SessionRun.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <vector>

Result<std::optional<bool>> LogonStore::openFor(const QString& typed) {
    m_legacyKey = false;
    m_firstPageDamaged = false;
    if (m_session.isOpen())
        return std::optional<bool>(false);
    const Result<bool> opened = m_session.connectWith(m_session.key());
    if (!opened)
        return Error{opened.error()};
    if (*opened)
        return std::optional<bool>(false);
    // Keyed with its logon password: only the right one opens it, and the empty password
    // never does. Earlier versions derived the key with fewer passes; such a file is keyed
    // anew when it is converted after the logon.
    std::vector<QByteArray> tried{m_session.key()};
    const auto forgetTried = qScopeGuard([&] {
        for (QByteArray& key : tried)
            FileKey::forget(key);
    });
    if (!typed.isEmpty()) {
        for (const FileKey::Strength strength :
             {FileKey::Strength::Current, FileKey::Strength::Legacy}) {
            Result<QByteArray> key = m_session.keyForPassword(m_session.path(), typed, strength);
            if (!key)
                return Error{QStringLiteral("检查登陆密码失败：%1").arg(key.error())};
            const Result<bool> withPassword = m_session.connectWith(*key);
            if (!withPassword)
                return Error{withPassword.error()};
            if (*withPassword) {
                m_session.adoptKey(std::move(*key));
                m_legacyKey = strength == FileKey::Strength::Legacy;
                return std::optional<bool>(true);
            }
            tried.push_back(std::move(*key));
        }
    }
    // A damaged first page fails every key, as a wrong password does; the pages after it
    // tell whether one of the keys is the file's. Only the right password (or a file that
    // has none) learns of it.
    for (const QByteArray& key : tried)
        if (DataFile::firstPageDamaged(m_session.path(), key)) {
            m_firstPageDamaged = true;
            return Error{QStringLiteral("数据文件 %1 已损坏：它的第一页无法读出，所以无法登陆。")
                             .arg(m_session.path())};
        }
    return std::optional<bool>();
}

Result<LogonStore::Checked> LogonStore::judgeRow(const QString& typed, bool keyProvesPassword) {
    return m_session.run(QStringLiteral("检查登陆密码"), [&](Db& db) {
        Stmt q(db, "SELECT rowid, pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
        Password::Stored stored;
        Checked c;
        if (q.step()) {
            stored.present = true;
            c.rowid = q.int64(0);
            if (!q.isNull(1))
                stored.value = q.text(1);
        }
        // A key made from the password has opened the file: hashing it once more to
        // compare with the row would prove nothing new. A Null row still accepts nothing.
        c.verdict = keyProvesPassword && stored.value ? Password::Verdict{true, false}
                                                      : Password::judge(stored, typed);
        c.passwordSet = stored.value && *stored.value != Password::kInitMark;
        return c;
    });
}

void LogonStore::upgrade(const QString& typed, const Checked& c) {
    const QString hash = c.verdict.rehash ? Password::hash(typed) : QString();
    const auto storeHash = [&](Db& db) {
        if (hash.isEmpty())
            return; // without memory for the hash the plain text stays until next time
        Stmt u(db, "UPDATE tb_pwd SET pwd = ?1 WHERE rowid = ?2");
        u.bind(1, hash).bind(2, c.rowid).step();
    };
    if (c.passwordSet && !typed.isEmpty() && m_session.key() == m_session.settingKey()) {
        const Result<QByteArray> key = m_session.keyForPassword(m_session.path(), typed);
        const Status keyed =
            key ? m_session.rewriteKeyed(QStringLiteral("用登陆密码加密数据文件"), *key, storeHash)
                : Status(Error{key.error()});
        if (!keyed)
            m_logonNotice = QStringLiteral("%1\n数据文件暂时仍用原来的方式加密，下次登陆时会再试。")
                                .arg(keyed.error());
    } else if (!hash.isEmpty()) {
        const Status stored = m_session.write(QStringLiteral("保存密码摘要"), [&](Db& db) {
            storeHash(db);
            return Done{};
        });
        Q_UNUSED(stored); // the plain text keeps working until the next logon stores it
    }
}

void LogonStore::convert(const QString& typed, const Checked& c) {
    const QString retry = QStringLiteral("\n数据文件暂时仍是原来的格式，下次登陆时会再试。");
    const QString hash = c.verdict.rehash ? Password::hash(typed) : QString();
    if (c.verdict.rehash && hash.isEmpty()) {
        m_logonNotice =
            QStringLiteral("转换数据文件的格式失败：内存不足，无法计算密码摘要") + retry;
        return;
    }
    // Keyed with the password from now on, whatever keyed it before, when one is set.
    Result<QByteArray> key = m_session.settingKey();
    if (c.passwordSet && !typed.isEmpty())
        key = m_session.keyForPassword(m_session.path(), typed);
    const Status converted =
        key ? FileOperations(m_session).convertFormat(*key, hash) : Status(Error{key.error()});
    if (!converted) {
        m_logonNotice = converted.error() + retry;
        return;
    }
    // An earlier program may have written time stamps in another form; they came along as
    // they were, and the user learns what they mean.
    const Result<qint64> odd = m_session.run(QStringLiteral("检查记录的时间"), [](Db& db) {
        return Result<qint64>(FreshFile::oddTimeStamps(db));
    });
    if (odd && *odd > 0)
        m_logonNotice = QStringLiteral("数据文件已转换为新的格式。其中有 %1 条记录的时间不是本软件"
                                       "写的格式（年-月-日 时:分:秒），已照原样保留：按日期查询"
                                       "找不到它们，数据备份也会被拒绝。请在主窗口中修改这些记录，"
                                       "为它们选择日期。")
                            .arg(*odd);
}

Result<bool> LogonStore::checkLogon(const QString& typed) {
    m_logonNotice.clear();
    const Result<std::optional<bool>> opened = openFor(typed);
    if (!opened)
        return Error{opened.error()};
    if (!opened->has_value())
        return false;
    const Result<Checked> checked = judgeRow(typed, **opened);
    if (!checked)
        return Error{checked.error()};
    if (!checked->verdict.accepted || m_session.damaged())
        return checked->verdict.accepted;
    m_session.checkPagesInBackground();
    if (m_session.foreignSchema())
        m_logonNotice = m_session.foreignSchemaNotice();
    else if (m_session.readOnly())
        m_logonNotice = m_session.readOnlyNotice();
    else if (m_session.legacyFormat() || m_legacyKey)
        convert(typed, *checked);
    else
        upgrade(typed, *checked);
    // A folder that a sync tool owns takes the file, but the user hears what it risks.
    if (const QString tool = DataFile::syncTool(QFileInfo(m_session.path()).absolutePath());
        !tool.isEmpty() && !m_session.readOnly()) {
        const QString warning =
            QStringLiteral("数据文件 %1 在 %2 同步的文件夹中：两台电脑都改动它时，同步会"
                           "留下冲突的副本，甚至毁掉它。请只在一台电脑上记账，别处只放备份。")
                .arg(m_session.path(), tool);
        m_logonNotice = m_logonNotice.isEmpty() ? warning : m_logonNotice + u'\n' + warning;
    }
    return true;
}

Result<LogonStore::PasswordOutcome>
LogonStore::changePassword(const QString& oldPassword, const QString& new1, const QString& new2) {
    const QString what = QStringLiteral("修改密码");
    qint64 rowid = 0;
    const Result<PasswordOutcome> checked =
        m_session.write(what, [&](Db& db) -> Result<PasswordOutcome> {
            Stmt q(db, "SELECT rowid, pwd FROM tb_pwd ORDER BY rowid LIMIT 1");
            if (!q.step())
                return PasswordOutcome::NoPasswordRow;
            Password::Stored stored{true, std::nullopt};
            if (!q.isNull(1))
                stored.value = q.text(1);
            rowid = q.int64(0);
            if (!Password::judge(stored, oldPassword).accepted)
                return PasswordOutcome::WrongOld;
            if (new1 != new2)
                return PasswordOutcome::Mismatch;
            return PasswordOutcome::Changed;
        });
    if (!checked || *checked != PasswordOutcome::Changed)
        return checked;
    const QString h = Password::hash(new1);
    if (h.isEmpty())
        return Error{QStringLiteral("修改密码失败：内存不足，无法计算密码摘要")};
    const Result<QByteArray> key = m_session.keyForPassword(m_session.path(), new1);
    if (!key)
        return Error{QStringLiteral("修改密码失败：%1").arg(key.error())};
    const auto storeHash = [&](Db& db) {
        Stmt u(db, "UPDATE tb_pwd SET pwd = ?1 WHERE rowid = ?2");
        u.bind(1, h).bind(2, rowid).step();
    };
    Status changed = Done{};
    if (*key == m_session.key()) {
        changed = m_session.write(what, [&](Db& db) {
            storeHash(db);
            return Done{};
        });
    } else {
        // The whole file is written anew under the new key: what it was stays in backups/.
        if (Status s = FileOperations(m_session).keepSafetyCopy(QStringLiteral("password")); !s)
            return Error{QStringLiteral("修改密码失败：%1").arg(s.error())};
        changed = m_session.rewriteKeyed(what, *key, storeHash);
    }
    if (!changed)
        return Error{changed.error()};
    return PasswordOutcome::Changed;
}

Result<bool> LogonStore::passwordSet() {
    if (m_session.key() != m_session.settingKey())
        return true;
    return m_session.run(QStringLiteral("读取登陆密码"),
                         [&](Db& db) { return CopySummary::passwordRowIn(db); });
}
