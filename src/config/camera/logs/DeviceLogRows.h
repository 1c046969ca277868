#pragma once

#include "KVAdapterRecords.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

// The device log search of newer devices without widgets: the query's times and types, and
// the rows read from the result block the device sends back (event 1017).
namespace DeviceLogRows {

enum {
    MaxRows = 4000,
    HeadSize = 8,        // count and stride before the records
    RecordHeadSize = 16, // time, main type and log-type code
    AllTypes = 255,
    LogTypeCount = 74,
    FirstLogTypeText = 2006
};

struct Row
{
    QString time;
    QString type;
    // The tool tip of the row's icon: the detail lines, or "No Info".
    QString detail;
};

DeviceLogTime logTime(const QDate &date, const QTime &time);
quint64 timeKey(const DeviceLogTime &time);
// "yyyy-MM-dd hh:mm:ss" of a device's fields as the operator reads them: empty for no time
// (zeros, fields that make no date, the start of 1970).
QString timeText(int year, int month, int day, int hour, int minute, int second);

// Main types a device offers (text ids), without the all-types entry: 1838-1843, and 1844 on
// IP cameras.
QList<int> mainTypeTexts(bool ipCamera);
// Sub-type text ids of a main type; empty for any other value.
QList<int> subTypeTexts(int mainType);

// Records the block holds: its count clamped to 0..4000 and to the bytes that follow the
// head; 0 for a stride too short for a record's head.
int recordCount(const char *block, int size);
// Row `index` of a block; call only below recordCount. `logTypes` holds the 74 log-type texts.
Row row(const char *block, int size, int index, bool ipCamera, const QStringList &logTypes);
// The detail lines of one record of `stride` bytes (each line ends in a line break), empty
// when the record has none or its main type's fields do not fit the stride.
QString detailText(const char *record, int stride, bool ipCamera);

} // namespace DeviceLogRows
