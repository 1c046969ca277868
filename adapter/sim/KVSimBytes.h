#pragma once

// Small byte and time helpers the fleet's files share.

#include "KVAdapterRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstring>

namespace KVSimBytes {
// Options of a play window record.
constexpr quint32 optionRecordPlayer = 320;
constexpr quint32 optionProbe = 192;
constexpr quint32 optionAlone = 64;
constexpr quint32 optionMember = 128;

// A handle as the journal writes it.
inline QString hexOf(const void* p)
{
    return QStringLiteral("0x%1").arg(quintptr(p), 0, 16);
}

// Record and picture paths of the requests: "\" is accepted as "/".
inline QString pathField(const char* field, size_t width)
{
    QString s = QString::fromUtf8(field, int(strnlen(field, width)));
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

inline quint32 readU32(const void* p, int offset = 0)
{
    quint32 v = 0;
    std::memcpy(&v, static_cast<const char*>(p) + offset, 4);
    return v;
}

inline QByteArray textField(const char* field, int width)
{
    return QByteArray(field, int(qstrnlen(field, size_t(width))));
}

inline QString hex(const void* p)
{
    return QStringLiteral("0x%1").arg(quintptr(p), 0, 16);
}

template <typename T>
QByteArray bytesOf(const T& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), int(sizeof(T)));
}

// Index of the channel a 508 or 530 item names: 1 << ch, or 0xFFFF0000 + ch.
inline int channelOfWord(quint32 word)
{
    if ((word & 0xFFFF0000u) == 0xFFFF0000u)
        return int(word & 0xFFFF);
    for (int ch = 0; ch < 32; ++ch) {
        if (word == (1u << ch))
            return ch;
    }
    return -1;
}

// A little-endian word at offset; bytes that fall past the end of b are dropped.
inline void putU32(QByteArray& b, int offset, quint32 v)
{
    for (int i = 0; i < 4 && offset + i < b.size(); ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Text in a field of width bytes at offset, cut to keep a terminator, the rest zeroed; bytes
// that fall past the end of b are dropped.
inline void putText(QByteArray& b, int offset, const QByteArray& text, int width)
{
    for (int i = 0; i < width && offset + i < b.size(); ++i)
        b[offset + i] = i < text.size() && i < width - 1 ? text[i] : '\0';
}

inline QByteArray sized(const QByteArray& bytes, int size)
{
    QByteArray r = bytes.left(size);
    if (r.size() < size)
        r.append(QByteArray(size - r.size(), '\0'));
    return r;
}

// Calendar fields of a device time in microseconds: year, month, day, hour, minute, second.
inline void dateFields(qint64 us, int* f)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::UTC);
    f[0] = t.date().year();
    f[1] = t.date().month();
    f[2] = t.date().day();
    f[3] = t.time().hour();
    f[4] = t.time().minute();
    f[5] = t.time().second();
}

inline qint64 logTimeKey(const DeviceLogTime& t)
{
    return ((((qint64(t.year) * 13 + t.month) * 32 + t.day) * 24 + t.hour) * 60 + t.minute) * 60
           + t.second;
}

inline DeviceLogTime logTimeFromUs(qint64 us)
{
    int f[6];
    dateFields(us, f);
    DeviceLogTime t = {};
    t.year = quint16(f[0]);
    t.month = quint8(f[1]);
    t.day = quint8(f[2]);
    t.hour = quint8(f[3]);
    t.minute = quint8(f[4]);
    t.second = quint8(f[5]);
    return t;
}

} // namespace KVSimBytes
