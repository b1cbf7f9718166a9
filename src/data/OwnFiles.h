#pragma once

#include "Result.h"

#include <QString>

class DataSession;

// The files that hold the books: the data file and what the engine and the program keep
// beside it, everything in the safety-copy folder, the backup file the data page remembers,
// the program's own copies in the folder chosen for them, and the program itself. No
// export, PDF or print is ever written over one of them, whatever the file chooser's
// "替换？" was answered.
class OwnFiles {
public:
    // Where the books' files are; the backup file and the copies' folder are read from
    // the data file's settings by forSession().
    struct Places {
        QString dataPath;
        QString programFile;
        QString backupFile;   // empty: none remembered
        QString copiesFolder; // empty: the safety-copy folder beside the data file
    };
    explicit OwnFiles(Places places) : m_places(std::move(places)) {}
    // The places of the session's data file, with its remembered backup file and the folder
    // of its copies; a setting that does not read is an error.
    static Result<OwnFiles> forSession(DataSession& session);

    // What `target` is among the books' files, in the words a refusal uses ("数据文件",
    // "本软件的自动备份" ...); empty when it is none of them. A link, or another name of
    // the same file, is what it points to.
    QString kindOf(const QString& target) const;

    // A backup may replace the backup file, nothing else of them.
    enum class Writer { Export, Backup };
    // Refuses `target` as the file `what` writes ("导出", "存为 PDF"): the error names
    // what the file is and asks for another.
    Status refuse(const QString& target, const QString& what, Writer writer = Writer::Export) const;

private:
    Places m_places;
};
