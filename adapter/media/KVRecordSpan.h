#pragma once

#include <QString>

#include <functional>

// The device times of a record file's first and last frames. A file the client closed keeps an
// index and tells its end at once; a file cut off by a crash or a power cut has none and tells
// its end only when read through, as long as the file is large. This is that look, for a thread
// of its own: it hears how far it got and stops when asked.
namespace KVRecordSpan {

struct Span
{
    bool ok = false; // a readable record file with at least one frame
    qint64 firstUs = 0;
    qint64 lastUs = 0;
};

// `tell(done, total)` hears the bytes read so far and stops the look by answering false (the
// span is then not ok).
Span read(const QString& path, const std::function<bool(qint64 done, qint64 total)>& tell = {});

} // namespace KVRecordSpan
