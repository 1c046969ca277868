#include "KVLogStruct.h"

#include <limits>

KVLogStruct::KVLogStruct(QObject *parent) : QObject(parent)
{
}

KVLogStruct::~KVLogStruct() = default;

void KVLogStruct::write()
{
}

QString KVLogStruct::happenTimeText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Local time costs a look at the zone file on every conversion, and records come in bursts (a
// restored session opens hundreds of cells, each logged): the text changes once a second only.
// A zone change takes effect at the next second.
QString KVLogStruct::happenTimeTextAt(qint64 msecsSinceEpoch)
{
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    thread_local QString cachedText;
    const qint64 second = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000
                                               : (msecsSinceEpoch - 999) / 1000;
    if (second != cachedSecond) {
        cachedText = happenTimeText(QDateTime::fromMSecsSinceEpoch(second * 1000));
        cachedSecond = second;
    }
    return cachedText;
}
