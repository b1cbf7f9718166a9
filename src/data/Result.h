#pragma once

#include <QString>

#include <utility>
#include <variant>

// What went wrong, in words the user can act on.
struct Error {
    QString message;
};

// The value of an operation that has nothing to return but may still fail.
struct Done {};

// Either the value of an operation or the reason it failed. The caller has to look.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : m_v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_v); }
    const T& value() const& { return std::get<0>(m_v); }
    T&& value() && { return std::get<0>(std::move(m_v)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // Why it failed; empty when it did not.
    const QString& error() const {
        static const QString none;
        return ok() ? none : std::get<1>(m_v).message;
    }

private:
    std::variant<T, Error> m_v;
};

using Status = Result<Done>;
