#pragma once

#include "BackupCopies.h"

#include <QDialog>
#include <QList>

#include <atomic>
#include <functional>

class DataSession;
class QThread;
class QTreeWidget;

// Where a restore starts from: the program's own copies and the safety copies, newest
// first, each with its time, its kind, its entries, their exact total and whether the logon
// will ask for its password, or any other file, browsed for. What each copy holds is read
// on a thread of its own, so that the list shows at once.
class CopyChooser : public QDialog {
    Q_OBJECT
public:
    CopyChooser(DataSession& session, const QString& autoFolder, QWidget* parent);
    ~CopyChooser() override;

    // Shows the chooser; the file chosen, empty when none was.
    static QString ask(DataSession& session, const QString& autoFolder, QWidget* parent);
    // For tests: instead of waiting for the user, `answer` looks at the chooser (its list
    // filled, every copy's figures shown) and says what is chosen; empty to show it again.
    static void setAnswer(std::function<QString(CopyChooser&)> answer);
    // The copies as listed.
    const QTreeWidget* list() const { return m_list; }

private:
    void fill();
    void showRead(int row, const BackupCopies::Read& read);
    void choose();
    void browse();
    // Waits until what every copy holds is shown.
    void waitForFigures();

    DataSession& m_session;
    QList<BackupCopies::Listed> m_copies;
    QTreeWidget* m_list;
    QThread* m_reader = nullptr;
    std::atomic<bool> m_stop{false};
    QString m_chosen;
};
