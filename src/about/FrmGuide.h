#pragma once

#include <QDialog>

// A short guide in Chinese: the keys, backups, moving to another PC, a forgotten password
// and the database password. Read only; Esc closes it.
class FrmGuide : public QDialog {
    Q_OBJECT
public:
    explicit FrmGuide(QWidget* parent = nullptr);
    // The guide's text, as Markdown.
    static QString text();
};
