#include "DialogSetup.h"

#include "Twips.h"

#include <QDialog>
#include <QIcon>

void setUpDialog(QDialog* dialog, const char* name, const QString& caption, int widthTw, int heightTw) {
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setWindowIcon(QIcon());
    dialog->setFixedSize(tw(widthTw), tw(heightTw));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
}
