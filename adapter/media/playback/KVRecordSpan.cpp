/*
 * Finds the device times of a record file's first and last frames, while `tell` follows the
 * reading and can stop it.
 */
#include "KVRecordSpan.h"

#include "KVRecordReader.h"

namespace KVRecordSpan {

Span read(const QString& path, const std::function<bool(qint64 done, qint64 total)>& tell)
{
    Span span;
    bool stopped = false;
    KVRecordReader reader;
    if (tell) {
        reader.setReadWatch([&tell, &stopped](qint64 at, qint64 size) {
            stopped = stopped || !tell(at, size);
            return !stopped;
        });
    }
    if (!reader.open(path) || stopped)
        return span;
    span.firstUs = reader.firstUs();
    span.lastUs = reader.lastFrameUs();
    // A last time of 0 means no unit was read.
    span.ok = !stopped && span.lastUs > 0 && span.lastUs >= span.firstUs;
    return span;
}

} // namespace KVRecordSpan
