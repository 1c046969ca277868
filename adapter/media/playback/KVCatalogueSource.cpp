/*
 * Plays one looped clip through a sorted list of time spans as if each were a separate recording.
 * The position is a span index plus a unit number within that span; next() advances it and seek()
 * sets it. When next() crosses into another span it leaves that span's start time for
 * takeStartOfPart(), which hands it over once.
 */
#include "KVCatalogueSource.h"

#include <algorithm>

KVCatalogueSource::KVCatalogueSource(std::shared_ptr<const KVMediaLoop> loop,
                                     QVector<Span> spans)
    : m_loop(std::move(loop))
{
    // next(), seek(), firstUs() and lastUs() all rely on the spans being in time order.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.startUs < b.startUs; });
    for (const Span& s : std::as_const(spans)) {
        if (s.endUs > s.startUs)
            m_spans.append(s);
    }
}

KVPlaySource::Format KVCatalogueSource::format() const
{
    Format f;
    f.extradata = m_loop->extradata;
    f.size = QSize(m_loop->width, m_loop->height);
    f.fps = m_loop->fps;
    return f;
}

qint64 KVCatalogueSource::unitsIn(const Span& span) const
{
    // The extra one is the unit at the very start of the span: one second at 25 fps gives 25 + 1 =
    // 26 units.
    return (span.endUs - span.startUs) * m_loop->fps / 1000000 + 1;
}

qint64 KVCatalogueSource::unitUs(const Span& span, qint64 k) const
{
    return span.startUs + m_loop->frameUs(k);
}

bool KVCatalogueSource::next(KVMediaPacket* packet)
{
    while (m_span < m_spans.size()) {
        const Span& s = m_spans[m_span];
        if (m_unit < unitsIn(s)) {
            // Every recording starts at the beginning of a second of the loop: a key frame.
            const KVMediaLoop::Packet& p = m_loop->packets[int(m_unit % m_loop->packets.size())];
            packet->kind = KVMediaPacket::Video;
            packet->data = p.data;
            packet->key = p.key;
            packet->deviceUs = unitUs(s, m_unit);
            ++m_unit;
            return true;
        }
        ++m_span;
        m_unit = 0;
        // Set only on a move into a further span, so running off the end announces no new part.
        if (m_span < m_spans.size())
            m_partStartUs = m_spans[m_span].startUs;
    }
    return false;
}

qint64 KVCatalogueSource::seek(qint64 us)
{
    for (int k = 0; k < m_spans.size(); ++k) {
        const Span& s = m_spans[k];
        if (us > s.endUs)
            continue;
        // A time in a gap lands on the start of the next span.
        const qint64 at = qMax(us, s.startUs);
        m_span = k;
        qint64 unit = (at - s.startUs) * m_loop->fps / 1000000;
        // Decoding can only begin at a key frame, so the position steps back to one, while the
        // caller still gets the time asked for.
        while (unit > 0 && !m_loop->packets[int(unit % m_loop->packets.size())].key)
            --unit;
        m_unit = unit;
        // The caller already knows where it jumped to; only crossings made by next() are
        // announced.
        m_partStartUs = -1;
        return at;
    }
    m_span = int(m_spans.size());
    return -1;
}

qint64 KVCatalogueSource::takeStartOfPart()
{
    const qint64 t = m_partStartUs;
    m_partStartUs = -1;
    return t;
}

qint64 KVCatalogueSource::firstUs() const
{
    return m_spans.isEmpty() ? 0 : m_spans.first().startUs;
}

qint64 KVCatalogueSource::lastUs() const
{
    return m_spans.isEmpty() ? 0 : m_spans.last().endUs;
}

qint64 KVCatalogueSource::unitsTotal() const
{
    qint64 n = 0;
    for (const Span& s : m_spans)
        n += unitsIn(s);
    return n;
}

qint64 KVCatalogueSource::payloadBytes() const
{
    qint64 n = 0;
    for (const Span& s : m_spans)
        n += m_loop->bytesOfUnits(unitsIn(s));
    return n;
}

qint64 KVCatalogueSource::unitsLeft() const
{
    qint64 n = 0;
    // Units already given out are taken off the current span only; after the last span the loop
    // does not run and the result is 0.
    for (int k = m_span; k < m_spans.size(); ++k)
        n += unitsIn(m_spans[k]) - (k == m_span ? m_unit : 0);
    return n;
}
