#include "AppIcon.h"
#include "CoreDumps.h"
#include "DataFile.h"
#include "Panel.h"
#include "QtTexts.h"
#include "Startup.h"
#include "Version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>

namespace {
void nameTheApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    // The engine under the data file goes with the program's own version.
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1 (%2)").arg(QStringLiteral(QUILLORY_VERSION), DataFile::engineVersion()));
}

// Answers --help and --version (and ends the program), refuses unknown options, and
// gives the data file named with --data; empty when none is.
QString processCommandLine(const QCoreApplication& app) {
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("买卖记账：记录买入和卖出，查询统计，备份和恢复数据。\n"
                       "A cash journal of buys and sells, with queries, backups and restores.\n\n"
                       "数据文件 / data file: the one --data names; otherwise %1 for an "
                       "installed copy, and data.hdb beside the program for a copy elsewhere "
                       "(when that folder holds one or can be written)")
            .arg(DataFile::pathIn(
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("使用这个数据文件，没有时新建 / use this data file, made when missing"),
        QStringLiteral("file"));
    options.addOption(data);
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);
    return options.value(data);
}

// Whether the command line only asks for an answer on the terminal, which needs no screen.
bool onlyAsks(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "-h" || a == "-?" || a == "--help" || a == "--help-all" || a == "-v" ||
            a == "--version")
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv) {
    // Before any key is derived or read.
    CoreDumps::keepKeysOut();
    if (onlyAsks(argc, argv)) {
        QCoreApplication terminal(argc, argv);
        nameTheApplication();
        processCommandLine(terminal);
        return 0;
    }
    QApplication app(argc, argv);
    nameTheApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quillory.Quillory"));
    const QString dataFile = processCommandLine(app);
    QApplication::setWindowIcon(appIcon());
    installChineseQtTexts(app);
    installAccessibleRoles();

    Startup startup(dataFile.isEmpty() ? DataFile::locate(QCoreApplication::applicationDirPath())
                                       : DataFile::named(dataFile));
    if (!startup.start())
        return 0;
    const int code = app.exec();
    startup.finish();
    return code;
}
