#pragma once

#include "ChangeLog.h"
#include "DataSession.h"
#include "FileOperations.h"
#include "ItemNameStore.h"
#include "JournalStore.h"
#include "LogonStore.h"
#include "OptionStore.h"

// A session on one data file with every store over it, as tests and benchmarks use them.
// It passes for its session wherever a window takes one.
struct Stores {
    Stores(QString path, QByteArray settingKey)
        : session(std::move(path), std::move(settingKey)), journal(session), names(session),
          options(session), logon(session), files(session), changes(session) {}
    Stores(const Stores&) = delete;
    Stores& operator=(const Stores&) = delete;
    operator DataSession&() { return session; }

    DataSession session;
    JournalStore journal;
    ItemNameStore names;
    OptionStore options;
    LogonStore logon;
    FileOperations files;
    ChangeLog changes;
};
