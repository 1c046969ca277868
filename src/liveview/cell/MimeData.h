#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QString>

#include <type_traits>

// Carries one value as its raw bytes under a format name, for drags inside this process (cells,
// tree nodes, tabs, playback windows). The bytes mean nothing outside the running process, and
// a receiver must check the drag's source before it trusts a pointer read back from them.
template <typename T>
class MimeData : public QMimeData
{
    static_assert(std::is_trivially_copyable<T>::value, "MimeData carries raw bytes");

public:
    void setValue(const QString &format, const T &value)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.writeRawData(reinterpret_cast<const char *>(&value), int(sizeof(T)));
        setData(format, bytes);
    }

    // A value of the format's bytes; a default value when they are missing or short.
    T value(const QString &format) const
    {
        T result{};
        QByteArray bytes = data(format);
        if (bytes.size() != int(sizeof(T)))
            return result;
        QDataStream in(&bytes, QIODevice::ReadOnly);
        in.readRawData(reinterpret_cast<char *>(&result), int(sizeof(T)));
        return result;
    }
};
