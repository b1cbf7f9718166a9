#include "AppIcon.h"
#include "QtTexts.h"
#include "Startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setWindowIcon(appIcon());
    installChineseQtTexts(app);

    Startup startup(QCoreApplication::applicationDirPath());
    if (!startup.start())
        return 0;
    return app.exec();
}
