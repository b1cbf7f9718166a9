#include "Msg.h"

#include "Controls.h"

#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>

#include <algorithm>

namespace Msg {
namespace {
struct Recorder {
    bool on = false;
    QList<Shown> shown;
    QList<bool> answers;
};
Recorder& rec() {
    static Recorder r;
    return r;
}
QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
// A short message made a box too narrow for its own title, which the window manager then
// cut ("Q… ry"): the box is kept wide enough for the title and its frame's buttons.
void fitTitle(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid)
        return;
    const int wide = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 160;
    grid->addItem(
        new QSpacerItem(std::max(wide, 280), 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
        grid->rowCount(), 0, 1, grid->columnCount());
}
} // namespace

void show(QWidget* parent, const QString& text, const QString& title, Icon icon) {
    if (rec().on) {
        rec().shown.append({text, title, icon});
        return;
    }
    // On the heap: a window closed behind the box (a screen reader can press its buttons)
    // takes the box with it, which would be a double free for a box on the stack.
    const QPointer<QMessageBox> box =
        new QMessageBox(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    fitTitle(box);
    box->exec();
    delete box;
}

void warn(QWidget* parent, const QString& text) {
    show(parent, text, kAppTitle, Icon::Warning);
}

bool isOn(QWidget* parent, const Result<bool>& option) {
    if (!option)
        warn(parent, option.error());
    return option && *option;
}

bool ask(QWidget* parent, const QString& text, const QString& title, Default byDefault) {
    if (rec().on) {
        rec().shown.append({text, title, Icon::Question, byDefault});
        return rec().answers.isEmpty() ? false : rec().answers.takeFirst();
    }
    const QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, title, text,
                                                      QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(byDefault == Default::Yes ? QMessageBox::Yes : QMessageBox::No);
    fitTitle(box);
    const bool yes = box->exec() == QMessageBox::Yes && box;
    delete box;
    return yes;
}

std::optional<QString> askPassword(QWidget* parent, const QString& text, const QString& title) {
    if (rec().on) {
        rec().shown.append({text, title, Icon::Question});
        return std::nullopt; // as a cancelled box
    }
    const QPointer<QInputDialog> box = new QInputDialog(parent);
    box->setWindowTitle(title);
    box->setLabelText(text);
    box->setInputMode(QInputDialog::TextInput);
    box->setTextEchoMode(QLineEdit::Password);
    if (auto* edit = box->findChild<QLineEdit*>()) {
        maskAsPassword(edit);
        edit->setAccessibleName(text);
    }
    // Stays unset on cancel, while accepting a blank field gives an empty string, so callers can
    // tell the two apart.
    std::optional<QString> typed;
    if (box->exec() == QDialog::Accepted && box)
        typed = box->textValue();
    delete box;
    return typed;
}

// Clears the queue as well, so answers must be added after this call.
void startRecording() {
    rec().on = true;
    rec().shown.clear();
    rec().answers.clear();
}

// Keeps the messages and unused answers, which stay until the next start.
void stopRecording() {
    rec().on = false;
}

QList<Shown>& recorded() {
    return rec().shown;
}

void answerNext(bool yes) {
    rec().answers.append(yes);
}

} // namespace Msg
