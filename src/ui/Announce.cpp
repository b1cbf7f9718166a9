/*
 * Collects texts and shows them joined by "；" as the accessible name of one Announcement in a
 * window. Every add() restarts a zero-interval timer, so say() runs once the event loop is reached
 * again and takes all that is pending.
 */
#include "Announce.h"

#include "Panel.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {

class Announcer : public QObject {
public:
    // Made on first use as a child of qApp, which is why announce() checks qApp first.
    static Announcer& instance() {
        static Announcer* announcer = new Announcer(qApp);
        return *announcer;
    }

    void add(const QString& text, QWidget* window) {
        m_pending.append(text);
        // A call without a window keeps the one given earlier in the same batch; the last one
        // given wins.
        if (window)
            m_window = window;
        m_soon.start();
    }

private:
    explicit Announcer(QObject* parent) : QObject(parent) {
        m_soon.setSingleShot(true);
        m_soon.setInterval(0);
        connect(&m_soon, &QTimer::timeout, this, &Announcer::say);
    }

    void say() {
        const QString text = m_pending.join(QStringLiteral("；"));
        m_pending.clear();
        QWidget* focused = QApplication::focusWidget();
        QWidget* window = m_window  ? m_window.data()
                          : focused ? focused->window()
                                    : QApplication::activeWindow();
        // Cleared so that the next batch does not inherit this window.
        m_window.clear();
        if (!window || text.isEmpty())
            return;
        // Reuses the window's own Announcement, and searches direct children only so as not to
        // pick up one inside a child dialog.
        auto* shown = window->findChild<Announcement*>(QString(), Qt::FindDirectChildrenOnly);
        if (!shown)
            shown = new Announcement(window);
        // Shown anew each time: the reader speaks a notification when it appears.
        shown->hide();
        shown->setAccessibleName(text);
        shown->show();
        // Out of the way again soon: it is heard, not seen.
        QTimer::singleShot(2000, shown, &QWidget::hide);
    }

    QTimer m_soon;
    QStringList m_pending;
    QPointer<QWidget> m_window;
};

} // namespace

void announce(const QString& text, QWidget* window) {
    if (!text.isEmpty() && qApp)
        Announcer::instance().add(text, window);
}
