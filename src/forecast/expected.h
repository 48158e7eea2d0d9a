// Expected<T>: a value or the text of the error that prevented it.
#pragma once

#include <QString>

#include <optional>
#include <utility>

// What an operation of the forecast load gives back: its value, or the error that ended it. The
// load hands the error text on to the forecast view, so failures travel as values, never as codes.
template<typename T>
class Expected
{
public:
    Expected(T value)
        : m_value(std::move(value))
    {
    }
    static Expected failure(QString error)
    {
        Expected e;
        e.m_error = std::move(error);
        return e;
    }

    bool hasValue() const { return m_value.has_value(); }
    explicit operator bool() const { return hasValue(); }
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const QString &error() const { return m_error; }

private:
    Expected() = default;
    std::optional<T> m_value;
    QString m_error;
};

// An operation that gives nothing back but may fail.
template<>
class Expected<void>
{
public:
    Expected() = default;
    static Expected failure(QString error)
    {
        Expected e;
        e.m_failed = true;
        e.m_error = std::move(error);
        return e;
    }

    bool hasValue() const { return !m_failed; }
    explicit operator bool() const { return hasValue(); }
    const QString &error() const { return m_error; }

private:
    bool m_failed = false;
    QString m_error;
};
