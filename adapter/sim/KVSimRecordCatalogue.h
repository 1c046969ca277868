#pragma once

#include <QList>
#include <QString>

// One recording on a simulated device: a channel's span of one record type.
struct KVSimRecordSegment
{
    int channel = 0;
    qint64 startUs = 0;            // device time
    qint64 endUs = 0;
    int type = 1;                  // 1, 2, 4, 8, 16, 32, 64 or 256
    quint32 opaque = 0;            // the device's own word, handed back in downloads
    quint32 bytes = 0;             // 0 = the size a download of the whole recording writes
};

// What a simulated device has recorded: for each channel and each of the last `daysKept`
// days (today included, up to the device's present moment), `segmentsPerDay` recordings
// whose times and types follow from the device's name, the channel and the day alone, so
// a fleet file always gives the same catalogue; with `gaps` off they follow one another
// without a break. Segments added by tests or the fleet file come on top.
struct KVSimRecordCatalogue
{
    int daysKept = 7;
    int segmentsPerDay = 6;
    QList<int> types = {1, 2, 4, 8, 16, 32, 64, 256};
    bool gaps = true;
    QList<KVSimRecordSegment> added;

    static constexpr qint64 dayUs = 86400LL * 1000000;
    static bool validType(int type);

    // The segments of `channel` that overlap the day holding `dayUs`, sorted by start.
    QList<KVSimRecordSegment> segments(const QString& seed, int channel, qint64 dayUs,
                                       qint64 nowUs) const;
};
