#pragma once

#include "ByteRecord.h"

#include <QByteArray>
#include <QVector>

// The reads and writes of the one-record and per-channel parameters of the log, network,
// hybrid and mobile recorder pages. Every read fills exactly the record it is given: a device
// answering fewer bytes leaves the rest zero, more bytes are dropped.
namespace DeviceRecordIo {

// Callback form, the page's record (size word set) passed as its own selector.
int queryOwnSelector(void *loginHandle, int paramId, ByteRecord *record);
// Callback form with the 36-byte every-channel selector and a header of the record's size.
int queryHeader(void *loginHandle, int paramId, ByteRecord *record);
// Buffer form: the header slot filled in place, with or without the every-channel selector.
int queryHeaderEx(void *loginHandle, int paramId, ByteRecord *record, bool withSelector);
// Callback form, one item per channel appended to `items`, each `itemSize` bytes.
int queryItems(void *loginHandle, int paramId, int itemSize, QVector<QByteArray> *items);
// Buffer form into `count` items of `itemSize` bytes at `buffer` (every-channel selector).
int queryItemsEx(void *loginHandle, int paramId, char *buffer, int itemSize, int count);

// Sends the record as the parameter's header, no items.
int setHeader(void *loginHandle, int paramId, const ByteRecord &record);
// Sends `count` items from one contiguous array, no header.
int setItems(void *loginHandle, int paramId, const char *items, int count);

// The every-channel selector: a size word of 36, then eight words of all ones.
QByteArray everyChannelSelector();

} // namespace DeviceRecordIo
