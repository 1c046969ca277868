#include "KVFileListSource.h"

std::unique_ptr<KVFileListSource> KVFileListSource::make(const QVector<Entry>& entries)
{
    std::unique_ptr<KVFileListSource> source(new KVFileListSource);
    for (Entry e : entries) {
        // The first file that reads stays open for the play: opening and probing a file is
        // the dearest step of a start, so it is not done twice.
        KVRecordReader spare;
        const bool keep = source->m_entries.isEmpty();
        KVRecordReader& reader = keep ? source->m_reader : spare;
        if (!reader.open(e.path))
            continue;
        const qint64 first = reader.firstUs();
        // An entry with an end plays up to it: frames past a file's own end never come. Its
        // last frame is asked of the file only for an entry without one, since a file without
        // an index (cut off by a crash) tells it only when read through.
        const qint64 bound = e.lastFrameUs > 0 ? e.lastFrameUs : e.endUs;
        const qint64 last = bound > 0 ? bound : reader.lastFrameUs();
        if (last < first) {
            reader.close();
            continue;
        }
        if (keep)
            source->takeFormat();
        e.startUs = e.startUs > 0 ? qBound(first, e.startUs, last) : first;
        e.endUs = e.endUs > 0 ? qBound(e.startUs, e.endUs, last) : last;
        source->m_entries.append(e);
    }
    if (source->m_entries.isEmpty())
        return nullptr;
    if (!source->openEntry(0, source->m_entries[0].startUs))
        return nullptr;
    source->m_partStartUs = -1;
    return source;
}

bool KVFileListSource::openEntry(int index, qint64 fromUs)
{
    m_current = index;
    if (index < 0 || index >= m_entries.size())
        return false;
    if (m_reader.path() != m_entries[index].path || !m_reader.isOpen()) {
        if (!m_reader.open(m_entries[index].path))
            return false;
        takeFormat();
    }
    m_reader.seek(fromUs);
    m_partStartUs = fromUs;
    return true;
}

void KVFileListSource::takeFormat()
{
    Format f;
    f.codecId = m_reader.isH264() ? 0 : m_reader.codecId();
    f.extradata = m_reader.extradata();
    f.size = m_reader.size();
    f.fps = m_reader.fps();
    if (f.codecId != m_format.codecId || f.extradata != m_format.extradata
        || f.size != m_format.size) {
        m_format = f;
        ++m_generation;
    }
}

bool KVFileListSource::next(KVMediaPacket* packet)
{
    while (m_current >= 0 && m_current < m_entries.size()) {
        const Entry& e = m_entries[m_current];
        if (m_reader.isOpen() && m_reader.next(packet) && packet->deviceUs <= e.endUs)
            return true;
        // This file is done: the next one that opens carries on.
        int k = m_current + 1;
        while (k < m_entries.size() && !openEntry(k, m_entries[k].startUs))
            ++k;
        if (k >= m_entries.size()) {
            m_current = int(m_entries.size());
            return false;
        }
    }
    return false;
}

qint64 KVFileListSource::seek(qint64 us)
{
    for (int k = 0; k < m_entries.size(); ++k) {
        const Entry& e = m_entries[k];
        if (us > e.endUs)
            continue;
        const qint64 at = qMax(us, e.startUs);
        if (!openEntry(k, at))
            continue;
        m_partStartUs = -1;
        return at;
    }
    m_current = int(m_entries.size());
    return -1;
}

qint64 KVFileListSource::takeStartOfPart()
{
    const qint64 t = m_partStartUs;
    m_partStartUs = -1;
    return t;
}

qint64 KVFileListSource::firstUs() const
{
    return m_entries.isEmpty() ? 0 : m_entries.first().startUs;
}

qint64 KVFileListSource::lastUs() const
{
    return m_entries.isEmpty() ? 0 : m_entries.last().endUs;
}
