#include "Controls.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& text, QRect at) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    b->setAutoDefault(false);
    return b;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QRect at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(at);
    return l;
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name, QRect at, bool password) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setGeometry(at);
    if (password)
        t->setEchoMode(QLineEdit::Password);
    return t;
}

QFrame* makeLine(QWidget* parent, const QString& name, QRect at, const QColor& color) {
    auto* l = new QFrame(parent);
    l->setObjectName(name);
    l->setGeometry(at);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, color);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}
