#pragma once

#include "Result.h"

#include <QString>

class DataSession;

// The settings kept in tb_sysinf: the yes/no options and the remembered backup path.
class OptionStore {
public:
    explicit OptionStore(DataSession& session) : m_session(session) {}

    // A yes/no setting (booladd, boolbuy): yes only when its first row holds 1. Writing
    // changes the first row with that key; a missing row stores nothing, unless `missing`
    // says to add it (a setting that files of earlier versions do not hold yet).
    enum class Missing { StoreNothing, Add };
    Result<bool> flag(const QString& key);
    Status setFlag(const QString& key, bool on, Missing missing = Missing::StoreNothing);

    // The remembered backup path (datapath); empty when there is none.
    Result<QString> backupPath();
    Status setBackupPath(const QString& path);

private:
    DataSession& m_session;
};
