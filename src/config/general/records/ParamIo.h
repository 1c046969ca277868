#pragma once

#include "ByteRecord.h"

// The one-record parameters of the general pages: read whole into the page's record (its size
// word written first) and sent back whole.
namespace ParamIo {

// Zeroes the record, writes its size at offset 0 unless `sizeWord` is false, and reads the
// device's values (or its defaults) into it. The adapter's result.
int query(void *loginHandle, int paramId, ByteRecord *record, bool defaults = false,
          bool sizeWord = true);
// Sends the record as the parameter's header, no items. The adapter's result.
int set(void *loginHandle, int paramId, const ByteRecord &record);

// The number in an edit's text; false when it is empty or not a decimal number.
bool number(const QString &text, quint32 *value);

} // namespace ParamIo
