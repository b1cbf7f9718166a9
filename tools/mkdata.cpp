// Writes a new, empty Quillory data file, keyed with the database password
// (QUILLORY_DB_KEY, or the default). It never overwrites a file that is there.
//
//   quillory-mkdata PATH [--keep]
//
// With --keep an existing file is not an error: the build uses that to leave the
// user's data alone.

#include "DataFile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool keep = args.contains(QStringLiteral("--keep"));
    QStringList paths = args;
    paths.removeAll(QStringLiteral("--keep"));
    if (paths.size() != 1) {
        std::fprintf(stderr, "usage: quillory-mkdata PATH [--keep]\n");
        return 2;
    }
    const QString path = paths.first();
    if (keep && QFileInfo::exists(path))
        return 0;
    const Status made = DataFile::create(path, DataFile::key());
    if (!made) {
        std::fprintf(stderr, "%s\n", qPrintable(made.error()));
        return 1;
    }
    std::printf("made %s\n", qPrintable(path));
    return 0;
}
