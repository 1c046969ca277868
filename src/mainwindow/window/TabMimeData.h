#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstring>
#include <type_traits>

// Drag data that carries one plain value (an address, an index) as its raw bytes under one
// format. The bytes mean something only inside the running process: a receiver checks where a
// drag came from before it trusts them.
template <typename T>
class TabMimeData : public QMimeData
{
    static_assert(std::is_trivially_copyable<T>::value, "raw bytes only");

public:
    TabMimeData(const QString &format, const T &value)
    {
        setData(format, QByteArray(reinterpret_cast<const char *>(&value), int(sizeof(T))));
    }

    // False when the format is missing or its size does not match.
    static bool value(const QMimeData *data, const QString &format, T *out)
    {
        if (!data || !data->hasFormat(format))
            return false;
        const QByteArray bytes = data->data(format);
        if (bytes.size() != int(sizeof(T)))
            return false;
        std::memcpy(out, bytes.constData(), sizeof(T));
        return true;
    }
};
