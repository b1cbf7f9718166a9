/*
 * Gives a dialog its name, caption, fixed size, modality and deletion on close in one call. Unless
 * the caller lets Esc close it, an event filter owned by the dialog swallows a plain Esc.
 */
#include "DialogSetup.h"

#include "Panel.h"
#include "Twips.h"

#include <QDialog>
#include <QIcon>
#include <QKeyEvent>

namespace {
// These dialogs have no cancel button, so Esc closes nothing: a slip of the finger
// must not throw away what was typed.
class NoEscape : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key reaches the dialog after the focused control has ignored it, so a control that
        // uses Esc itself still gets it.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier)
            return true;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void setUpDialog(QDialog* dialog, const char* name, const QString& caption, int widthTw,
                 int heightTw, EscapeCloses escape) {
    installAccessibleRoles();
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setWindowIcon(QIcon());
    dialog->setFixedSize(tw(widthTw), tw(heightTw));
    // Closing deletes the dialog, so it must be made with new, and pointers to it are dead
    // afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    if (escape == EscapeCloses::No)
        dialog->installEventFilter(new NoEscape(dialog));
}
