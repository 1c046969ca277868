/*
 * Builds the request structures for the adapter's query and set calls and steers the replies into
 * the caller's storage. The callback reads pass a small target struct as the user pointer, and a
 * local callback copies each delivered block through it; the Ex reads give the adapter a buffer to
 * fill directly. Targets and selectors live on the stack of the calling function, so this relies
 * on the callbacks being done when the query returns. Reads return the adapter's code as it is,
 * while both writes pass theirs through RemoteConfig::countedWrite.
 */
#include "DeviceRecordIo.h"

#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <cstring>

namespace DeviceRecordIo {

namespace {

struct HeaderTarget
{
    ByteRecord *record;
};

// The callback gets no length, so the copy is sized by the record itself. That is the same size
// the request puts in headerSize, and the two must stay equal.
void copyHeader(const void *data, void *user)
{
    auto *target = static_cast<HeaderTarget *>(user);
    if (!data || !target || !target->record)
        return;
    // The adapter hands at least the asked header size.
    target->record->assign(QByteArray(static_cast<const char *>(data),
                                      target->record->size()));
}

struct ItemTarget
{
    QVector<QByteArray> *items;
    int itemSize;
};

// Runs once for each delivered item and adds behind whatever the list already holds, since
// queryItems does not clear it. The QByteArray constructor makes a deep copy, so the entries
// outlive the adapter's buffer.
void appendItem(const void *data, void *user)
{
    auto *target = static_cast<ItemTarget *>(user);
    if (!data || !target || !target->items)
        return;
    target->items->append(QByteArray(static_cast<const char *>(data), target->itemSize));
}

ParamSelector selector()
{
    ParamSelector s = {};
    s.size = sizeof(ParamSelector);
    for (quint32 &word : s.mask)
        word = 0xFFFFFFFFu;
    return s;
}

} // namespace

QByteArray everyChannelSelector()
{
    const ParamSelector s = selector();
    return QByteArray(reinterpret_cast<const char *>(&s), sizeof(s));
}

int queryOwnSelector(void *loginHandle, int paramId, ByteRecord *record)
{
    record->clear();
    // The size word goes in after the clear and before the copy below, so that the selector
    // carries it too.
    record->setU32(0, quint32(record->size()));
    // The device reads the selector while the callback writes the page's record: the
    // selector is a copy so that neither sees the other half-written.
    QByteArray own = record->bytes();
    HeaderTarget target{record};
    ParamQueryRequest request;
    request.paramId = quint32(paramId);
    request.selector = own.data();
    request.headerSize = quint32(record->size());
    request.headerCallback = copyHeader;
    request.user = &target;
    return QKVAdapterQueryParam(loginHandle, &request);
}

int queryHeader(void *loginHandle, int paramId, ByteRecord *record)
{
    ParamSelector s = selector();
    HeaderTarget target{record};
    ParamQueryRequest request;
    request.paramId = quint32(paramId);
    request.selector = &s;
    request.headerSize = quint32(record->size());
    request.headerCallback = copyHeader;
    request.user = &target;
    return QKVAdapterQueryParam(loginHandle, &request);
}

int queryHeaderEx(void *loginHandle, int paramId, ByteRecord *record, bool withSelector)
{
    const ParamSelector s = selector();
    ParamQueryExRequest request;
    request.paramId = quint32(paramId);
    request.selector = withSelector ? &s : nullptr;
    // No callback here: the adapter writes straight into the record's storage, with headerSize as
    // the bound.
    request.header = record->data();
    request.headerSize = quint32(record->size());
    return QKVAdapterQueryParamEx(loginHandle, &request);
}

int queryItems(void *loginHandle, int paramId, int itemSize, QVector<QByteArray> *items)
{
    ParamSelector s = selector();
    ItemTarget target{items, itemSize};
    ParamQueryRequest request;
    request.paramId = quint32(paramId);
    request.selector = &s;
    request.itemSize = quint32(itemSize);
    request.itemCallback = appendItem;
    request.user = &target;
    return QKVAdapterQueryParam(loginHandle, &request);
}

int queryItemsEx(void *loginHandle, int paramId, char *buffer, int itemSize, int count)
{
    const ParamSelector s = selector();
    ParamQueryExRequest request;
    request.paramId = quint32(paramId);
    request.selector = &s;
    request.items = buffer;
    request.itemSize = quint32(itemSize);
    // A negative count becomes 0 before the unsigned cast; -1 would otherwise ask for 4294967295
    // items.
    request.itemCount = quint32(qMax(0, count));
    return QKVAdapterQueryParamEx(loginHandle, &request);
}

// The request is given no length, so the record must already have the size that belongs to the
// parameter id.
int setHeader(void *loginHandle, int paramId, const ByteRecord &record)
{
    ParamSetRequest request;
    request.paramId = quint32(paramId);
    request.header = record.constData();
    return RemoteConfig::countedWrite(QKVAdapterSetParam(loginHandle, &request));
}

int setItems(void *loginHandle, int paramId, const char *items, int count)
{
    ParamSetRequest request;
    request.paramId = quint32(paramId);
    request.items = items;
    request.itemCount = quint32(qMax(0, count));
    return RemoteConfig::countedWrite(QKVAdapterSetParam(loginHandle, &request));
}

} // namespace DeviceRecordIo
