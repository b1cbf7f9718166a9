#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

// Lets a window see every key press before its focused control does. The handler runs
// once per key press; it returns true to swallow the key, false to let it go on.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    KeyPreview(QWidget* window, std::function<bool(QKeyEvent*)> handler);
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<bool(QKeyEvent*)> m_handler;
    // A key press travels up from the focused control through its parents as one event
    // object; it is acted on where it first arrives.
    const QEvent* m_lastKey = nullptr;
    QPointer<QObject> m_lastReceiver;
};
