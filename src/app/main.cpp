#include "AppIcon.h"
#include "DataFile.h"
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

// Answers --help and --version (and ends the program), and refuses unknown options.
void processCommandLine(const QCoreApplication& app) {
    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("买卖记账：记录买入和卖出，查询统计，备份和恢复数据。\n"
                       "A cash journal of buys and sells, with queries, backups and restores.\n\n"
                       "数据文件 / data file: data.hdb beside the program when that folder holds "
                       "one or can be written, otherwise %1")
            .arg(DataFile::pathIn(
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))));
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);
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
    if (onlyAsks(argc, argv)) {
        QCoreApplication terminal(argc, argv);
        nameTheApplication();
        processCommandLine(terminal);
        return 0;
    }
    QApplication app(argc, argv);
    nameTheApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quillory.Quillory"));
    processCommandLine(app);
    QApplication::setWindowIcon(appIcon());
    installChineseQtTexts(app);

    Startup startup(DataFile::locate(QCoreApplication::applicationDirPath()));
    if (!startup.start())
        return 0;
    return app.exec();
}
