/*
 * Builds the ini text in memory as the calls come and writes it out in one go in save(). The
 * current prefix goes before every key: opening an array or choosing an entry lengthens it,
 * closing an array cuts it back. An array must be open before setArrayIndex() or endArray(), which
 * both use the last open one.
 */
#include "SessionIniWriter.h"

#include "OwnerOnlyFolder.h"
#include "WholeFileWriter.h"
#include <QFileInfo>

void SessionIniWriter::beginArray(const char *name, qsizetype size)
{
    if (m_arrays.isEmpty()) {
        m_text += '[';
        m_text += name;
        m_text += "]\n";
        m_arrays.append(QByteArray());
    } else {
        // Inside entry "1\" an array "views" gets the prefix "1\views\", so its size line reads
        // "1\views\size=...".
        m_arrays.append(m_prefix + name + '\\');
    }
    m_prefix = m_arrays.last();
    line("size", QByteArray::number(size));
}

void SessionIniWriter::setArrayIndex(int index)
{
    // Built from the array's own prefix, not the current one: index 1 after index 0 gives "2\",
    // not "1\2\".
    m_prefix = m_arrays.last() + QByteArray::number(index + 1) + '\\';
}

void SessionIniWriter::endArray()
{
    const QByteArray closed = m_arrays.takeLast();
    // Back to the entry the array belongs to: its prefix less the array's name.
    const qsizetype cut = closed.lastIndexOf('\\', closed.size() - 2);
    // The search skips the closing backslash: "1\views\" is cut to "1\", while the outer array's
    // empty prefix finds none and stays empty.
    m_prefix = cut < 0 ? QByteArray() : closed.left(cut + 1);
}

void SessionIniWriter::put(const char *key, bool value)
{
    line(key, value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"));
}

void SessionIniWriter::put(const char *key, int value)
{
    line(key, QByteArray::number(value));
}

void SessionIniWriter::put(const char *key, qint64 value)
{
    line(key, QByteArray::number(value));
}

void SessionIniWriter::put(const char *key, const QRect &value)
{
    line(key, "@Rect(" + QByteArray::number(value.x()) + ' ' + QByteArray::number(value.y())
                  + ' ' + QByteArray::number(value.width()) + ' '
                  + QByteArray::number(value.height()) + ')');
}

void SessionIniWriter::line(const char *key, const QByteArray &value)
{
    m_text += m_prefix;
    m_text += key;
    m_text += '=';
    m_text += value;
    m_text += '\n';
}

bool SessionIniWriter::save(const QString &path, QString *error) const
{
    ownerOnlyFolder(QFileInfo(path).absolutePath());
    // The windows and views of the operator are theirs alone, like the settings beside them.
    return WholeFileWriter::writeFile(path, m_text, error,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
