#pragma once

#include "EntryFields.h"

#include <QDialog>

class FrmMain;
class QCheckBox;
class QPushButton;
class Store;

// The new entry dialog, for buys or for sells.
class FrmInOut : public QDialog {
    Q_OBJECT
public:
    FrmInOut(Store& store, bool isBuyEntry, FrmMain* main);

    bool isBuyEntry() const { return m_isBuy; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void add();
    void optionClicked(bool on);
    void resetForNext();

    Store& m_store;
    FrmMain* m_main;
    bool m_isBuy;
    EntryFields m_f;
    QPushButton* m_cmdAdd;
    QPushButton* m_cmdExit;
    QCheckBox* m_chkAdd;
};
