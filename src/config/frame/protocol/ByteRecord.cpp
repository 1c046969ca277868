/*
 * Reads and writes numbers and texts at byte offsets of one buffer, whose length no setter
 * changes. The field accessors ask fits() first, so a field that runs outside the buffer reads as
 * zero or empty and a write to it is dropped. Numbers are converted from and to little-endian
 * whatever the host's byte order.
 */
#include "ByteRecord.h"

#include "TypedText.h"

#include <QtEndian>

#include <cstring>

ByteRecord::ByteRecord(int size)
    : m_bytes(qMax(size, 0), '\0')
{
}

ByteRecord ByteRecord::fromBytes(const QByteArray &bytes)
{
    ByteRecord r;
    r.m_bytes = bytes;
    return r;
}

void ByteRecord::clear()
{
    m_bytes.fill('\0');
}

void ByteRecord::assign(const QByteArray &bytes)
{
    // Copies the shorter of the two lengths, so the record keeps its size: 100 bytes given to a
    // 108-byte record leave its last 8 as they were.
    std::memcpy(m_bytes.data(), bytes.constData(), size_t(qMin(bytes.size(), m_bytes.size())));
}

bool ByteRecord::fits(int offset, int length) const
{
    // The length is subtracted from the size rather than added to the offset, a sum that could
    // overflow. With 108 bytes, a 4-byte field passes at 104 and fails at 105.
    return offset >= 0 && length >= 0 && offset <= size() - length;
}

quint8 ByteRecord::u8(int offset) const
{
    return fits(offset, 1) ? quint8(m_bytes.at(offset)) : 0;
}

quint16 ByteRecord::u16(int offset) const
{
    return fits(offset, 2) ? qFromLittleEndian<quint16>(m_bytes.constData() + offset) : 0;
}

quint32 ByteRecord::u32(int offset) const
{
    return fits(offset, 4) ? qFromLittleEndian<quint32>(m_bytes.constData() + offset) : 0;
}

quint64 ByteRecord::u64(int offset) const
{
    return fits(offset, 8) ? qFromLittleEndian<quint64>(m_bytes.constData() + offset) : 0;
}

void ByteRecord::setU8(int offset, quint8 value)
{
    if (fits(offset, 1))
        m_bytes[offset] = char(value);
}

void ByteRecord::setU16(int offset, quint16 value)
{
    if (fits(offset, 2))
        qToLittleEndian<quint16>(value, m_bytes.data() + offset);
}

void ByteRecord::setU32(int offset, quint32 value)
{
    if (fits(offset, 4))
        qToLittleEndian<quint32>(value, m_bytes.data() + offset);
}

QString ByteRecord::text(int offset, int width) const
{
    if (!fits(offset, width) || width <= 0)
        return QString();
    const char *field = m_bytes.constData() + offset;
    const void *nul = std::memchr(field, 0, size_t(width));
    const int length = nul ? int(static_cast<const char *>(nul) - field) : width;
    return QString::fromUtf8(field, length);
}

void ByteRecord::setText(int offset, int width, const QString &text)
{
    if (!fits(offset, width) || width <= 0)
        return;
    char *field = m_bytes.data() + offset;
    // A field the device filled to its end holds a text of its whole width.
    const bool full = !std::memchr(field, 0, size_t(width));
    // The limit depends on the old bytes, so it is settled before they are zeroed: an 8-byte field
    // that held a zero byte takes at most 7 bytes.
    const QByteArray bytes = utf8Prefix(text, full ? width : width - 1);
    std::memset(field, 0, size_t(width));
    std::memcpy(field, bytes.constData(), size_t(bytes.size()));
}

QByteArray ByteRecord::raw(int offset, int length) const
{
    return fits(offset, length) ? m_bytes.mid(offset, length) : QByteArray();
}

QByteArray ByteRecord::utf8Prefix(const QString &text, int maxBytes)
{
    return TypedText::encode(text, maxBytes);
}
