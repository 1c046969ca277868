/*
 * Converts half-hour masks to and from their stored integers, and times of day to half-hour
 * indexes.
 */
#include "KVLocalRecordStrategyTime.h"

KVLocalRecordStrategyTime::KVLocalRecordStrategyTime(QObject *parent)
    : QObject(parent)
{
}

KVLocalRecordStrategyTime::~KVLocalRecordStrategyTime() = default;

quint64 KVLocalRecordStrategyTime::halfHourMaskToNumber(const QBitArray &mask)
{
    quint64 number = 0;
    // Bits past 47 are ignored and missing ones count as 0; bits 0 and 2 give 1 + 4 = 5.
    const int n = qMin(int(mask.size()), kHalfHours);
    for (int i = 0; i < n; ++i) {
        if (mask.testBit(i))
            number |= quint64(1) << i;
    }
    return number;
}

QBitArray KVLocalRecordStrategyTime::halfHourMaskFromNumber(quint64 number)
{
    QBitArray mask(kHalfHours);
    for (int i = 0; i < kHalfHours; ++i)
        mask.setBit(i, (number >> i) & 1);
    return mask;
}

int KVLocalRecordStrategyTime::halfHourOf(const QTime &time)
{
    // 14:45 gives 2 x 14 + 1 = 29.
    return 2 * time.hour() + (time.minute() >= 30 ? 1 : 0);
}
