/*
 * Opens a folders-only chooser unless a stored answer function stands in for it; that function
 * then serves each call until it is replaced.
 */
#include "BrowseFolder.h"

#include "SaveFile.h"

#include <QFileDialog>

namespace {
// Static inside a function, so it is constructed by its first use.
std::function<QString()>& answer() {
    static std::function<QString()> a;
    return a;
}
} // namespace

QString BrowseFolder(QWidget* owner, const QString& title, const QString& startIn) {
    if (answer())
        return answer()();
    QFileDialog dialog(owner, title, startIn);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    showFilesInChinese(&dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

void setBrowseFolderAnswer(std::function<QString()> a) {
    answer() = std::move(a);
}
