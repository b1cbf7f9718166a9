#include "SaveFile.h"

#include <QFileDialog>

namespace {
std::function<QString(const QString&)>& answer() {
    static std::function<QString(const QString&)> a;
    return a;
}
std::function<QString()>& openAnswer() {
    static std::function<QString()> a;
    return a;
}
} // namespace

QString chooseSaveFile(QWidget* owner, const QString& title, const QString& suggested,
                       const QString& filter) {
    if (answer())
        return answer()(suggested);
    return QFileDialog::getSaveFileName(owner, title, suggested, filter);
}

void setSaveFileAnswer(std::function<QString(const QString&)> a) {
    answer() = std::move(a);
}

QString chooseOpenFile(QWidget* owner, const QString& title, const QString& startIn,
                       const QString& filter) {
    if (openAnswer())
        return openAnswer()();
    return QFileDialog::getOpenFileName(owner, title, startIn, filter);
}

void setOpenFileAnswer(std::function<QString()> a) {
    openAnswer() = std::move(a);
}
