#include "DataFile.h"
#include "Store.h"
#include "app/FrmLogon.h"
#include "app/SingleInstance.h"
#include "main/FrmMain.h"
#include "ui/AppIcon.h"
#include "ui/Msg.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setWindowIcon(appIcon());

    const QString programDir = QCoreApplication::applicationDirPath();
    SingleInstance instance(programDir);
    if (!instance.tryLock()) {
        Msg::show(nullptr, QStringLiteral("本程序已经在运行！"), QStringLiteral("提示"),
                  Msg::Icon::Warning);
        return 0;
    }

    Store store(DataFile::pathIn(programDir), DataFile::key());
    std::unique_ptr<FrmMain> mainWindow;
    auto* logon = new FrmLogon(store);
    QObject::connect(logon, &FrmLogon::accepted, [&] {
        mainWindow = std::make_unique<FrmMain>(store);
        mainWindow->show();
    });
    logon->show();
    return app.exec();
}
