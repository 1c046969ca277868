#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// The file calls the libraries make inside their own work and whose refusal they keep to
// themselves by design, nothing lost by any of them (README, "What it does not do"). A life
// whose only unsaid refusal is one of these keeps the rule. Each is known by the kind of call,
// the frames that made it (the first frame outside the injector, then frames further out, in
// order) and what it was made on: never by a blanket waiver of a library or a kind. The list is
// the one place to shrink when a library call leaves the client's lives.
namespace LibraryCalls {

struct Call
{
    const char *kind;
    // Each must be a frame of the stack, the first the caller itself, the others further out
    // in this order.
    QStringList frames;
    // "folder": the call was on a folder; empty: on anything.
    const char *target;
    const char *what;
};

inline const QList<Call> &listed()
{
    static const QList<Call> all = {
        {"fsync", {"libsqlite3.so"}, "folder",
         "the database library's sync of its folder after a journal is made or removed (it "
         "ignores the result by design and tells no caller)"},
    };
    return all;
}

// The frames of a stack the injector wrote (backtrace_symbols_fd), innermost first, without the
// injector's own.
inline QStringList callerFrames(const QStringList &stack)
{
    QStringList out;
    for (const QString &frame : stack)
        if (!frame.contains(QLatin1String("vexa_faultshim")))
            out.append(frame);
    return out;
}

// Whether the refused call's path is what the call's target asks for.
inline bool targetFits(const Call &call, const QString &path)
{
    const QLatin1String target(call.target);
    if (target == QLatin1String("folder"))
        return QFileInfo(path).isDir();
    return true;
}

// The listed call the refused one was, or null. `path`: what the refused call was made on.
inline const Call *match(const QString &kind, const QStringList &stack, const QString &path)
{
    const QStringList frames = callerFrames(stack);
    if (frames.isEmpty())
        return nullptr;
    for (const Call &call : listed()) {
        if (kind != QLatin1String(call.kind) || !targetFits(call, path))
            continue;
        if (!frames.first().contains(call.frames.first()))
            continue;
        int at = 1;
        bool inOrder = true;
        for (int i = 1; i < call.frames.size() && inOrder; ++i) {
            while (at < frames.size() && !frames.at(at).contains(call.frames.at(i)))
                ++at;
            inOrder = at < frames.size();
            ++at;
        }
        if (inOrder)
            return &call;
    }
    return nullptr;
}

} // namespace LibraryCalls
