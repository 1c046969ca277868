/*
 * Works out the recordings of one channel on one day, in microseconds, instead of storing them.
 * The name, channel and day number seed a generator, so the same settings give the same segments
 * on each call. Segments added by hand join the generated ones, and the list is returned sorted by
 * start.
 */
#include "KVSimRecordCatalogue.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {
// A small generator seeded from the names: the same catalogue on every run and machine.
class Sequence
{
public:
    explicit Sequence(const QByteArray& seed)
    {
        const QByteArray h = QCryptographicHash::hash(seed, QCryptographicHash::Sha1);
        for (int k = 0; k < 8; ++k)
            m_state = (m_state << 8) | quint8(h[k]);
        // The shifts and XORs in next() would turn a zero state into zero for ever.
        if (m_state == 0)
            m_state = 0x9E3779B97F4A7C15ull;
    }
    quint64 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    qint64 below(qint64 n) { return n > 0 ? qint64(next() % quint64(n)) : 0; }

private:
    quint64 m_state = 0;
};
} // namespace

bool KVSimRecordCatalogue::validType(int type)
{
    // Single bits only: 0, combinations and 128 are refused.
    return type == 1 || type == 2 || type == 4 || type == 8 || type == 16 || type == 32
           || type == 64 || type == 256;
}

QList<KVSimRecordSegment> KVSimRecordCatalogue::segments(const QString& seed, int channel,
                                                         qint64 dayAnyUs, qint64 nowUs) const
{
    QList<KVSimRecordSegment> r;
    // Rounds down for times before 1970 too: -1 belongs to day -1, where plain division would give
    // 0.
    const qint64 day = dayAnyUs >= 0 ? dayAnyUs / dayUs : (dayAnyUs - dayUs + 1) / dayUs;
    const qint64 dayStart = day * dayUs;
    const qint64 dayEnd = dayStart + dayUs - 1000000;      // 23:59:59
    const qint64 today = nowUs / dayUs;
    // With daysKept 3 and today 100, days 98 to 100 have recordings.
    if (segmentsPerDay > 0 && !types.isEmpty() && day <= today && day > today - daysKept) {
        Sequence seq(seed.toUtf8() + '/' + QByteArray::number(channel) + '/'
                     + QByteArray::number(day));
        // Cut to whole seconds: 7 a day gives 12342 s each, and the last segment takes up the 6 s
        // left over.
        const qint64 slot = dayUs / segmentsPerDay / 1000000 * 1000000;
        for (int k = 0; k < segmentsPerDay; ++k) {
            KVSimRecordSegment s;
            s.channel = channel;
            s.startUs = dayStart + k * slot;
            s.endUs = k == segmentsPerDay - 1 ? dayEnd : s.startUs + slot - 1000000;
            if (gaps) {
                // Whole seconds: a recording starts on a second, as the device writes them.
                const qint64 seconds = slot / 1000000;
                // For a 3600 s slot the start moves by at most 899 s and the length is at most
                // 2519 s, so the segment ends before the next slot.
                s.startUs += seq.below(qMax<qint64>(1, seconds / 4)) * 1000000;
                s.endUs = s.startUs + (seconds / 2 + seq.below(qMax<qint64>(1, seconds / 5)))
                                          * 1000000;
            }
            // The order of the draws is part of the result: moving or adding one changes the
            // segments that follow.
            s.type = types[int(seq.below(types.size()))];
            s.opaque = quint32(seq.next());
            if (s.startUs > nowUs)
                break;
            // A recording still running ends at the present moment, and one that would start right
            // now is dropped.
            s.endUs = qMin(qMin(s.endUs, dayEnd), nowUs);
            if (s.endUs <= s.startUs)
                continue;
            r.append(s);
        }
    }
    for (const KVSimRecordSegment& s : added) {
        // Added segments that touch the day are kept whole, even where they reach past midnight or
        // nowUs.
        if (s.channel == channel && s.endUs >= dayStart && s.startUs <= dayEnd)
            r.append(s);
    }
    std::sort(r.begin(), r.end(), [](const KVSimRecordSegment& a, const KVSimRecordSegment& b) {
        return a.startUs < b.startUs;
    });
    return r;
}
