#pragma once

// How every benchmark prints a figure: "name: value unit", one line each. A figure that a user
// waits for (a page opening, a list filling, an import) and that takes longer than a user
// accepts without feeling the wait is prefixed "SLOW: ", so a regression stands out in the
// output of `make bench`. Throughputs, counts and per-item costs are printed unmarked.

#include <QByteArray>
#include <QString>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BenchFigure {

// What a user accepts as "at once" for the first screenful of an action.
constexpr double userWaitLimitMs = 100.0;

enum class Kind { UserWait, Other };

// The value in milliseconds for a time unit, or a negative number for any other unit.
inline double inMs(double value, const char *unit)
{
    if (std::strcmp(unit, "ms") == 0)
        return value;
    if (std::strcmp(unit, "s") == 0)
        return value * 1e3;
    if (std::strcmp(unit, "us") == 0 || std::strcmp(unit, "µs") == 0)
        return value / 1e3;
    if (std::strcmp(unit, "ns") == 0)
        return value / 1e6;
    return -1;
}

// A wait with a limit of its own (start-up) passes it in limitMs.
inline bool isSlow(double value, const char *unit, Kind kind,
                   double limitMs = userWaitLimitMs)
{
    return kind == Kind::UserWait && inMs(value, unit) > limitMs;
}

// The line as printed, without its line end; decimals as the figure has always been given.
inline QByteArray line(const QString &name, double value, const char *unit, Kind kind,
                       int decimals = 1, double limitMs = userWaitLimitMs)
{
    QByteArray out = isSlow(value, unit, kind, limitMs) ? QByteArray("SLOW: ") : QByteArray();
    out += name.toUtf8();
    out += ": ";
    out += QByteArray::number(value, 'f', decimals);
    out += ' ';
    out += unit;
    return out;
}

inline void print(const QString &name, double value, const char *unit, Kind kind,
                  int decimals = 1, double limitMs = userWaitLimitMs)
{
    std::printf("%s\n", line(name, value, unit, kind, decimals, limitMs).constData());
    std::fflush(stdout);
}

// A benchmark's proof that the work it times happened: the files written, the rows shown, the
// cells bound. When the proof fails, what is missing goes to the error output and the program
// ends with a failure before it prints a figure of that work, since a figure of work that did
// not happen reads like a result. Every benchmark goes through here for its checks.
[[noreturn]] inline void failV(const char *format, std::va_list args)
{
    std::fflush(stdout);
    std::fputs("benchmark failed: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

[[noreturn]] inline void fail(const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    failV(format, args);
}

inline void require(bool workDone, const char *format, ...)
{
    if (workDone)
        return;
    std::va_list args;
    va_start(args, format);
    failV(format, args);
}

// The common case: a time in milliseconds that a user waits for.
inline void waitMs(const QString &name, double ms, int decimals = 1)
{
    print(name, ms, "ms", Kind::UserWait, decimals);
}

} // namespace BenchFigure
