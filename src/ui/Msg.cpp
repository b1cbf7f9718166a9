#include "Msg.h"

#include "Controls.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace Msg {
namespace {
struct Recorder {
    bool on = false;
    QList<Shown> shown;
    QList<bool> answers;
    QList<std::optional<QString>> passwords;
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
} // namespace

void show(QWidget* parent, const QString& text, const QString& title, Icon icon) {
    if (rec().on) {
        rec().shown.append({text, title, icon});
        return;
    }
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

void warn(QWidget* parent, const QString& text) {
    show(parent, text, kAppTitle, Icon::Warning);
}

bool ask(QWidget* parent, const QString& text, const QString& title) {
    if (rec().on) {
        rec().shown.append({text, title, Icon::Question});
        return rec().answers.isEmpty() ? false : rec().answers.takeFirst();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> askPassword(QWidget* parent, const QString& text, const QString& title) {
    if (rec().on) {
        rec().shown.append({text, title, Icon::Question});
        return rec().passwords.isEmpty() ? std::nullopt : rec().passwords.takeFirst();
    }
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(text);
    box.setInputMode(QInputDialog::TextInput);
    box.setTextEchoMode(QLineEdit::Password);
    if (auto* edit = box.findChild<QLineEdit*>()) {
        maskAsPassword(edit);
        edit->setAccessibleName(text);
    }
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

void startRecording() {
    rec().on = true;
    rec().shown.clear();
    rec().answers.clear();
    rec().passwords.clear();
}

QList<Shown>& recorded() {
    return rec().shown;
}

void answerNext(bool yes) {
    rec().answers.append(yes);
}

void answerNextPassword(std::optional<QString> password) {
    rec().passwords.append(std::move(password));
}

} // namespace Msg
