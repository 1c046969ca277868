#pragma once

#include <QBitArray>
#include <QObject>
#include <QTime>

// One week row of a local record strategy: the half hours of one weekday (1 Monday to 7
// Sunday) or of every day (0) in which its channels record. Bit i of a mask is the half hour
// that begins i x 30 minutes after midnight.
class KVLocalRecordStrategyTime : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHalfHours = 48;

    explicit KVLocalRecordStrategyTime(QObject *parent = nullptr);
    ~KVLocalRecordStrategyTime() override;

    // The stored number of a mask: bit i set for every set half hour (at most 2^48 - 1).
    static quint64 halfHourMaskToNumber(const QBitArray &mask);
    // A new 48-bit mask from a stored number; bits 48 and above are dropped.
    static QBitArray halfHourMaskFromNumber(quint64 number);
    // The half hour a time of day falls in (0 to 47).
    static int halfHourOf(const QTime &time);

    qint64 ID = -1;
    int weekDay = 0;
    QBitArray NomalRecord{kHalfHours};
    QBitArray MotionRecord{kHalfHours};
    QBitArray AlarmRecord{kHalfHours};
    qint64 StrategyID = -1;
};
