#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The IP filter's list as the device keeps it: 16-byte entries (size, row bit, four address
// bytes, enabled flag) that end at the first entry whose first address byte is 0.
namespace IpFilterRules {

enum { HeaderSize = 8, EntrySize = 16 };

// How many entries count: those before the first with address byte 8 equal to 0.
int listedCount(const QVector<QByteArray> &entries);
// "%03d.%03d.%03d.%03d" of bytes 8-11.
QString addressText(const QByteArray &entry);
// An address the device can keep: at most four decimal parts of 0-255 split at ".", the first
// above 0; missing parts are 0 ("1.2" is 1.2.0.0). False leaves `bytes` untouched.
bool parseAddress(const QString &text, quint8 bytes[4]);
// The entry of table row `row`: row bit 1 << (row mod 32).
QByteArray makeEntry(int row, const quint8 address[4], bool enabled);

} // namespace IpFilterRules
