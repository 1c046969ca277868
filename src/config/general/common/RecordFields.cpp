/*
 * Moves values between combo boxes and raw record bytes: a list's index becomes a single byte, and
 * 32-bit words are kept little-endian whatever the byte order of the host.
 */
#include "RecordFields.h"

#include "LanguageTable.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QtEndian>

#include <cstring>

namespace RecordFields {

void fill(QComboBox *combo, const QList<int> &ids)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (int id : ids)
        combo->addItem(getText(id));
    combo->setCurrentIndex(0);
}

void selectIn(QComboBox *combo, int index)
{
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

quint8 indexOf(const QComboBox *combo)
{
    return quint8(qMax(0, combo->currentIndex()));
}

quint32 word(const quint8 *record, int offset)
{
    // The word goes through memcpy because record + offset need not be aligned for a quint32.
    quint32 v;
    std::memcpy(&v, record + offset, 4);
    return qFromLittleEndian(v);
}

void setWord(quint8 *record, int offset, quint32 value)
{
    const quint32 v = qToLittleEndian(value);
    std::memcpy(record + offset, &v, 4);
}

} // namespace RecordFields
