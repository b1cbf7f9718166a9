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
        QStringLiteral("买卖记账：记录买入和卖出，查询统计，备份和恢复数据。\n\n"
                       "数据文件：--data 指定的文件；否则，安装的程序使用 %1，"
                       "其他位置的程序使用它旁边的 data.hdb（那里已有这个文件，或者可以写入时；"
                       "在编译文件夹中运行时使用上面的个人数据文件）。\n"
                       "数据库密码：环境变量 QUILLORY_DB_KEY，没有设置时使用默认密码。")
            .arg(DataFile::pathIn(
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("使用这个数据文件，没有时新建"),
                                  QStringLiteral("文件"));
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
        installChineseQtTexts(terminal);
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
