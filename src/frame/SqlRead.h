#pragma once

#include "SqlFailure.h"

#include <QString>

#include <utility>

// What a read from the database gave: its rows (perhaps none), or the reason it gave nothing.
// A read that failed is never an empty result: the caller decides what the failure means, and
// nothing deletes or rewrites rows on the strength of a read that failed.
template <typename T>
class [[nodiscard]] SqlRead
{
public:
    static SqlRead rows(T value)
    {
        SqlRead r;
        r.m_value = std::move(value);
        r.m_ok = true;
        return r;
    }
    // `failure` says what kind of refusal it was, where the database said (sqlFailureOf).
    static SqlRead failed(QString error, SqlFailure failure = SqlFailure::Store)
    {
        SqlRead r;
        r.m_error = std::move(error);
        r.m_failure = failure;
        return r;
    }
    // The failure of a read this one was made of.
    template <typename U>
    static SqlRead failedAs(const SqlRead<U> &part)
    {
        return failed(part.error(), part.failure());
    }

    bool ok() const { return m_ok; }
    // The database's message when the read failed.
    const QString &error() const { return m_error; }
    // What kind of failure it was (None for a read that gave its rows): another program's hold
    // passes, a drive that refuses does not.
    SqlFailure failure() const { return m_ok ? SqlFailure::None : m_failure; }
    const T &value() const { return m_value; }
    // The rows, handed over (pointers in them become the caller's).
    T take() { return std::exchange(m_value, T()); }
    // The same, for a load of several reads that reports the first failure: a failed read's
    // reason goes into `firstError` unless an earlier one is there.
    T take(QString *firstError)
    {
        if (!m_ok && firstError->isEmpty())
            *firstError = m_error;
        return take();
    }

private:
    SqlRead() = default;

    T m_value{};
    QString m_error;
    SqlFailure m_failure = SqlFailure::Store;
    bool m_ok = false;
};
