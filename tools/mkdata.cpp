// Writes a new, empty Quillory data file, keyed with the database password
// (QUILLORY_DB_KEY, or the default). It never overwrites a file that is there.
//
//   quillory-mkdata [--keep] PATH
//
// With --keep an existing file is not an error, and is left as it is.

#include "DataFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillory-mkdata"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a new, empty Quillory data file keyed with QUILLORY_DB_KEY (or the "
                       "default database password). An existing file is never overwritten."));
    parser.addHelpOption();
    const QCommandLineOption keep(
        QStringLiteral("keep"), QStringLiteral("An existing file at PATH is kept; not an error."));
    parser.addOption(keep);
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Where the data file is written."));
    parser.process(app); // --help, and unknown options, end the program here
    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 1) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    const QString path = paths.first();
    if (parser.isSet(keep) && QFileInfo::exists(path))
        return 0;
    const Status made = DataFile::create(path, DataFile::key());
    if (!made) {
        std::fprintf(stderr, "%s\n", qPrintable(made.error()));
        return 1;
    }
    std::printf("made %s\n", qPrintable(path));
    return 0;
}
