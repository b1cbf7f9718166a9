/*
 * Time comes from one replaceable function, is cut to whole seconds, and converts to and from text
 * by one shared pattern.
 */
#include "Clock.h"

#include <QTime>

namespace Clock {
namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> s;
    return s;
}
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

QDateTime now() {
    QDateTime t = source() ? source()() : QDateTime::currentDateTime();
    QTime time = t.time();
    // Drops the milliseconds, which format() would lose anyway: 09:30:00.750 becomes 09:30:00.
    t.setTime(QTime(time.hour(), time.minute(), time.second()));
    return t;
}

void setSource(std::function<QDateTime()> s) {
    source() = std::move(s);
}

QString format(const QDateTime& t) {
    return t.toString(kFormat);
}

// Text that does not fit the pattern gives an invalid QDateTime.
QDateTime parse(const QString& text) {
    return QDateTime::fromString(text, kFormat);
}

} // namespace Clock

QString Clock::nowText() {
    return format(now());
}
