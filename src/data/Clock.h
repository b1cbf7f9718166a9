#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The one place that reads the time of day, so tests can stop or move it.
namespace Clock {

// The current local time in whole seconds.
QDateTime now();

// Replaces the time source; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

// Time stamps as stored, listed and shown in the clock: "yyyy-MM-dd HH:mm:ss".
QString format(const QDateTime& t);
QDateTime parse(const QString& text);
// The current time as stored.
QString nowText();

} // namespace Clock
