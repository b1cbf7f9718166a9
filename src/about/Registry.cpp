/*
 * Looks one value up through QSettings on Windows; elsewhere the answer is always nothing, so
 * callers need no platform test.
 */
#include "Registry.h"

#ifdef Q_OS_WIN
#include <QSettings>
#endif

std::optional<QString> NativeRegistry::value(const QString& root, const QString& keyPath,
                                             const QString& valueName) const {
#ifdef Q_OS_WIN
    // QSettings in native format opens registry keys for reading only.
    QSettings key(root + QLatin1Char('\\') + keyPath, QSettings::NativeFormat);
    const QVariant v = key.value(valueName);
    // Empty text that is present still counts as found.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
#else
    Q_UNUSED(root);
    Q_UNUSED(keyPath);
    Q_UNUSED(valueName);
    return std::nullopt;
#endif
}
