#include "SaveFile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>

namespace {

// The columns of Qt's own file dialog that Qt fills in the system's language rather than
// the program's: a folder's type ("Folder") and the time a file was changed, in the
// system locale's format. The program writes them as it writes its own dates.
class ChineseFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.isValid()) {
            const QModelIndex file = mapToSource(index);
            if (index.column() == kType && files->isDir(file))
                return QStringLiteral("文件夹");
            if (index.column() == kChanged)
                return files->lastModified(file).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kType = 2;
    static constexpr int kChanged = 3;
};

QString runFileDialog(QWidget* owner, const QString& title, const QString& start,
                      const QString& filter, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, title, start, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    showFilesInChinese(&dialog);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

std::function<QString(const QString&)>& answer() {
    static std::function<QString(const QString&)> a;
    return a;
}
std::function<QString()>& openAnswer() {
    static std::function<QString()> a;
    return a;
}
} // namespace

void showFilesInChinese(QFileDialog* dialog) {
    // A dialog of the desktop's own (where there is one) already speaks its language.
    dialog->setProxyModel(new ChineseFileColumns(dialog));
    // Qt's own dialog leaves its two combo boxes without a name for a screen reader.
    for (const auto& [name, said] :
         {std::pair{"lookInCombo", "查找范围"}, std::pair{"fileTypeCombo", "文件类型"}})
        if (auto* box = dialog->findChild<QComboBox*>(QString::fromLatin1(name)))
            box->setAccessibleName(QString::fromUtf8(said));
}

QString chooseSaveFile(QWidget* owner, const QString& title, const QString& suggested,
                       const QString& filter) {
    if (answer())
        return answer()(suggested);
    return runFileDialog(owner, title, suggested, filter, QFileDialog::AcceptSave);
}

void setSaveFileAnswer(std::function<QString(const QString&)> a) {
    answer() = std::move(a);
}

QString chooseOpenFile(QWidget* owner, const QString& title, const QString& startIn,
                       const QString& filter) {
    if (openAnswer())
        return openAnswer()();
    return runFileDialog(owner, title, startIn, filter, QFileDialog::AcceptOpen);
}

void setOpenFileAnswer(std::function<QString()> a) {
    openAnswer() = std::move(a);
}
