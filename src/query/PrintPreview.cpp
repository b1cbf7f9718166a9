#include "PrintPreview.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QToolButton>

namespace {
void nameIfNameless(QWidget* w, const QString& name) {
    if (w && w->accessibleName().isEmpty())
        w->setAccessibleName(name);
}

// Qt's preview takes its view of the pages off the Tab chain each time it shows them; it
// goes back on as it shows.
class TabStop : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            static_cast<QWidget*>(watched)->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
};
} // namespace

void prepareForKeyboard(QPrintPreviewDialog* preview) {
    for (QToolBar* bar : preview->findChildren<QToolBar*>()) {
        bar->setAccessibleName(QStringLiteral("打印预览工具栏"));
        for (QToolButton* button : bar->findChildren<QToolButton*>()) {
            button->setFocusPolicy(Qt::TabFocus);
            // The arrow that shows the buttons a narrow window has no room for.
            if (button->objectName() == QLatin1String("qt_toolbar_ext_button"))
                nameIfNameless(button, QStringLiteral("更多按钮"));
        }
        for (QComboBox* zoom : bar->findChildren<QComboBox*>()) {
            nameIfNameless(zoom, QStringLiteral("缩放比例"));
            nameIfNameless(zoom->lineEdit(), QStringLiteral("缩放比例"));
        }
        for (QLineEdit* page : bar->findChildren<QLineEdit*>())
            nameIfNameless(page, QStringLiteral("页码"));
    }
    if (auto* pages = preview->findChild<QPrintPreviewWidget*>()) {
        nameIfNameless(pages, QStringLiteral("预览页面"));
        for (QGraphicsView* view : pages->findChildren<QGraphicsView*>()) {
            nameIfNameless(view, QStringLiteral("预览页面"));
            // One stop for the pages: the view, not the view and then its viewport again.
            // Qt's preview leaves the view off the Tab chain: Tab went round the tool bar
            // alone, and the pages could not be scrolled by key.
            view->setFocusPolicy(Qt::StrongFocus);
            view->installEventFilter(new TabStop(view));
            view->viewport()->setFocusPolicy(Qt::NoFocus);
        }
    }
}
