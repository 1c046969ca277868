#pragma once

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
    static SqlRead failed(QString error)
    {
        SqlRead r;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return m_ok; }
    // The database's message when the read failed.
    const QString &error() const { return m_error; }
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
    bool m_ok = false;
};
