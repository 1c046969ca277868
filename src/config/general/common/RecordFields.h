#pragma once

#include <QList>
#include <QtGlobal>

class QComboBox;

// What the alarm and motion pages do with a record's fields: lists whose index is a record
// byte, and little-endian words at an offset.
namespace RecordFields {

// Refills the list with the texts of those ids and selects the first, without signals.
void fill(QComboBox *combo, const QList<int> &ids);
// Selects the entry, or none when the record holds an index the list does not have.
void selectIn(QComboBox *combo, int index);
// The selected index as a record byte (0 when nothing is selected).
quint8 indexOf(const QComboBox *combo);
quint32 word(const quint8 *record, int offset);
void setWord(quint8 *record, int offset, quint32 value);

} // namespace RecordFields
