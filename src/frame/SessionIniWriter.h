#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

// Writes nested arrays of plain values as the settings library's ini format has them (one
// section named after the outer array, levels joined by '\', entries counted from 1, every
// array with its size), so the library reads the file back as if it had written it. Only the
// value types the session uses: bool, integers and rectangles; names are plain ASCII.
class SessionIniWriter
{
public:
    void beginArray(const char *name, qsizetype size);
    void setArrayIndex(int index);
    void endArray();

    void put(const char *key, bool value);
    void put(const char *key, int value);
    void put(const char *key, qint64 value);
    void put(const char *key, const QRect &value);

    // Replaces the file whole or not at all (a crash, a full disk or a size limit leaves the old
    // file as it was); false with the reason in `error` when it could not be written.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    void line(const char *key, const QByteArray &value);

    QByteArray m_text;
    // The key prefix of each open array, the section's own being empty.
    QList<QByteArray> m_arrays;
    QByteArray m_prefix;
};
