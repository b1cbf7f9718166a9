// Writes the program's icon as PNG files in the hicolor theme's layout, for installing:
//   quillory-icons FOLDER NAME      FOLDER/hicolor/<size>x<size>/apps/NAME.png

#include "AppIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: quillory-icons FOLDER NAME\n");
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(args[1]).arg(size);
        if (!QDir().mkpath(folder) ||
            !appPixmap(size).save(QStringLiteral("%1/%2.png").arg(folder, args[2]))) {
            std::fprintf(stderr, "cannot write the %dx%d icon into %s\n", size, size,
                         qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
