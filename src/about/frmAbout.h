#pragma once

#include <QDialog>

// The About box: title, version, description, and the door to the system's information tool.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent);
};
