// Expected<T>: a value or the failure that prevented it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

// What kind of failure ended a request, for the line the user reads under the error mark: the
// service could not be reached, it did not answer in time, it answered with an error status, or
// its answer could not be used; or the source has no forecast of that kind for the place, and the
// failure's text, in Russian, says so to the user.
enum class FailureKind { Network, Timeout, Status, BadAnswer, NotOffered };

// Why an operation failed: the text for the log, its kind, and the HTTP status for Status. A
// service that is busy (429, 503) may say when to ask again: retryAfter (UTC; invalid when it did
// not), before which the app sends it no request.
struct Failure
{
    Failure() = default;
    Failure(QString why, FailureKind whatKind = FailureKind::BadAnswer, int httpStatus = 0, QDateTime askAgain = {})
        : text(std::move(why))
        , kind(whatKind)
        , status(httpStatus)
        , retryAfter(std::move(askAgain))
    {
    }

    QString text;
    FailureKind kind = FailureKind::BadAnswer;
    int status = 0;
    QDateTime retryAfter;
};

// What an operation of the forecast load gives back: its value, or the failure that ended it. The
// load hands the failure on to the forecast view, so failures travel as values, never as codes.
template<typename T>
class Expected
{
public:
    Expected(T value)
        : m_value(std::move(value))
    {
    }
    static Expected failure(QString error, FailureKind kind = FailureKind::BadAnswer, int status = 0)
    {
        return failure(Failure{std::move(error), kind, status});
    }
    static Expected failure(Failure why)
    {
        Expected e;
        e.m_failure = std::move(why);
        return e;
    }

    bool hasValue() const { return m_value.has_value(); }
    explicit operator bool() const { return hasValue(); }
    // The value; only when there is one (asked of a failure, it stops a debug build).
    const T &value() const
    {
        Q_ASSERT_X(m_value.has_value(), "Expected::value", "the operation failed: there is no value");
        return *m_value;
    }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    const QString &error() const { return m_failure.text; }
    const Failure &why() const { return m_failure; }

private:
    Expected() = default;
    std::optional<T> m_value;
    Failure m_failure;
};

// An operation that gives nothing back but may fail.
template<>
class Expected<void>
{
public:
    Expected() = default;
    static Expected failure(QString error, FailureKind kind = FailureKind::BadAnswer, int status = 0)
    {
        Expected e;
        e.m_failed = true;
        e.m_failure = Failure{std::move(error), kind, status};
        return e;
    }

    bool hasValue() const { return !m_failed; }
    explicit operator bool() const { return hasValue(); }
    const QString &error() const { return m_failure.text; }
    const Failure &why() const { return m_failure; }

private:
    bool m_failed = false;
    Failure m_failure;
};
