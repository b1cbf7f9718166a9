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
    Result<bool> flag(const QString& key, bool whenMissing = false);
    Status setFlag(const QString& key, bool on, Missing missing = Missing::StoreNothing);

    // Whether the program makes its own copies (autobak; on in a file without the row), and
    // where (autobakdir; empty for backups/ beside the data file).
    Result<bool> autoBackup() { return flag(kAutoBackup, true); }
    Status setAutoBackup(bool on) { return setFlag(kAutoBackup, on, Missing::Add); }
    Result<QString> autoBackupFolder() { return text(kAutoBackupFolder); }
    Status setAutoBackupFolder(const QString& folder) {
        return setText(kAutoBackupFolder, folder, Missing::Add);
    }

    // The book's identity (bookid): made with the data file, kept by its conversions and
    // copies; a file of an earlier version gets one here, the first time it is asked for.
    Result<QString> bookId();
    static QString newBookId();

    // Whether entries record a quantity, unit and unit price (boolqty; off in a file without
    // the row).
    Result<bool> recordsQuantities() { return flag(kQuantities); }
    Status setRecordsQuantities(bool on) { return setFlag(kQuantities, on, Missing::Add); }

    // Whether entries record a counterparty and credit (boolcredit; off in a file without
    // the row).
    Result<bool> recordsCredit() { return flag(kCredit); }
    Status setRecordsCredit(bool on) { return setFlag(kCredit, on, Missing::Add); }

    // Whether the shop closes its days (boolclose; off in a file without the row): the
    // day's close and the month's view of them.
    Result<bool> closesDays() { return flag(kCloses); }
    Status setClosesDays(bool on) { return setFlag(kCloses, on, Missing::Add); }

    // Whether bills of WeChat Pay and Alipay are imported (boolimport; off in a file
    // without the row), and, per format of bill (Bill::Format), whether an imported entry's
    // item name comes from the counterparty rather than the goods (billitem0 to 3).
    Result<bool> importsBills() { return flag(kImports); }
    Status setImportsBills(bool on) { return setFlag(kImports, on, Missing::Add); }
    Result<bool> itemsFromCounterparty(int format) { return flag(billItemKey(format)); }
    Status setItemsFromCounterparty(int format, bool on) {
        return setFlag(billItemKey(format), on, Missing::Add);
    }

    // The remembered backup path (datapath); empty when there is none.
    Result<QString> backupPath();
    Status setBackupPath(const QString& path);

private:
    inline static const QString kAutoBackup = QStringLiteral("autobak");
    inline static const QString kAutoBackupFolder = QStringLiteral("autobakdir");
    inline static const QString kBookId = QStringLiteral("bookid");
    inline static const QString kQuantities = QStringLiteral("boolqty");
    inline static const QString kCredit = QStringLiteral("boolcredit");
    inline static const QString kCloses = QStringLiteral("boolclose");
    inline static const QString kImports = QStringLiteral("boolimport");
    static QString billItemKey(int format) { return QStringLiteral("billitem%1").arg(format); }
    // A text setting, the first row of its key; empty when missing.
    Result<QString> text(const QString& key);
    Status setText(const QString& key, const QString& value, Missing missing);

    DataSession& m_session;
};
