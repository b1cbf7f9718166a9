#include "BrowseFolder.h"

#include <QFileDialog>

namespace {
std::function<QString()>& answer() {
    static std::function<QString()> a;
    return a;
}
} // namespace

QString BrowseFolder(QWidget* owner, const QString& title, const QString& startIn) {
    if (answer())
        return answer()();
    return QFileDialog::getExistingDirectory(owner, title, startIn, QFileDialog::ShowDirsOnly);
}

void setBrowseFolderAnswer(std::function<QString()> a) {
    answer() = std::move(a);
}
