#pragma once

#include <QString>

#include <optional>

// Reads values of the system registry, read-only. On systems without a registry it
// finds nothing.
class Registry {
public:
    virtual ~Registry() = default;
    // The value `valueName` of the key `keyPath` under the root (such as
    // "HKEY_LOCAL_MACHINE"), as text; nothing when the key or value is not there.
    virtual std::optional<QString> value(const QString& root, const QString& keyPath,
                                         const QString& valueName) const = 0;
};

// The registry of this machine.
class NativeRegistry : public Registry {
public:
    std::optional<QString> value(const QString& root, const QString& keyPath,
                                 const QString& valueName) const override;
};
