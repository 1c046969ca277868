/*
 * Reads and writes one parameter as a single whole record through the adapter, and parses the
 * numbers typed for it.
 */
#include "ParamIo.h"

#include "PageProtocol.h"
#include "QKVAdapter.h"

namespace ParamIo {

int query(void *loginHandle, int paramId, ByteRecord *record, bool defaults, bool sizeWord)
{
    // Cleared first, so nothing from an earlier read remains; the size word has to follow, or the
    // clear would wipe it.
    record->clear();
    if (sizeWord)
        record->setU32(0, quint32(record->size()));
    ParamQueryExRequest request;
    request.paramId = quint32(paramId);
    request.header = record->data();
    request.headerSize = quint32(record->size());
    return defaults ? QKVAdapterQueryDefaultParamEx(loginHandle, &request)
                    : QKVAdapterQueryParamEx(loginHandle, &request);
}

int set(void *loginHandle, int paramId, const ByteRecord &record)
{
    ParamSetRequest request;
    request.paramId = quint32(paramId);
    request.header = record.constData();
    return RemoteConfig::countedWrite(QKVAdapterSetParam(loginHandle, &request));
}

// On failure value becomes 0, not its former content; a number beyond 32 bits fails too.
bool number(const QString &text, quint32 *value)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok, 10);
    *value = ok ? v : 0;
    return ok;
}

} // namespace ParamIo
