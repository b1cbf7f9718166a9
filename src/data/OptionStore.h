#pragma once

#include "Result.h"

#include <QString>

class DataSession;

// The settings kept in tb_sysinf: the yes/no options and the remembered backup path.
class OptionStore {
public:
    explicit OptionStore(DataSession& session) : m_session(session) {}

    // A yes/no setting (booladd, boolbuy): yes only when its first row holds 1. Writing
    // changes the first row with that key; a missing row stores nothing.
    Result<bool> flag(const QString& key);
    Status setFlag(const QString& key, bool on);

    // The remembered backup path (datapath); empty when there is none.
    Result<QString> backupPath();
    Status setBackupPath(const QString& path);

private:
    DataSession& m_session;
};
