#pragma once

#include <QList>
#include <QWidget>

class BackupSchedule;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The data page's row of the program's own copies: whether they are made, the newest one
// that can be restored, their folder, and a copy made now.
class AutoBackupRow : public QWidget {
    Q_OBJECT
public:
    AutoBackupRow(BackupSchedule& backups, QWidget* parent, QRect at);
    // Its controls in the page's Tab order.
    QList<QWidget*> tabOrder() const;
    // Shows the newest copy, the folder and the option as they are now.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The option and the folder, as the data file holds them.
    void showSettings();
    void makeNow();
    void chooseFolder();
    void copyDone(bool ok, const QString& message);

    BackupSchedule& m_backups;
    QCheckBox* m_on;
    QPushButton* m_now;
    QLabel* m_last;
    QLineEdit* m_folder;
    QPushButton* m_choose;
};
