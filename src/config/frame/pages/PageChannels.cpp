/*
 * Helpers that configuration pages use to read, show and save per-channel device records. A page
 * gets its records through the callbacks it passes to queryRecords, and saveRecords packs the
 * edited ones into one contiguous block for the dialog to send. Both return 0 on success and leave
 * a failure code to the caller.
 */
#include "PageChannels.h"

#include "VexaLog.h"

#include "LanguageTable.h"
#include "PageProtocol.h"
#include "ParamDlg.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QWidget>

#include <cstring>

namespace PageChannels {

int cappedCount(int channelCount, const char *page)
{
    if (channelCount > MaxChannels) {
        qCDebug(lcConfig) << page << ": the device reports" << channelCount
                          << "channels; the page keeps the first" << int(MaxChannels);
        return MaxChannels;
    }
    // A negative count becomes 0, so callers can size loops and lists from the result.
    return qMax(0, channelCount);
}

ParamSelector selectorFor()
{
    ParamSelector s = {};
    s.size = sizeof(ParamSelector);
    s.mask[0] = 0xFFFFFFFFu;
    s.mask[1] = 0xFFFFFFFFu;
    return s;
}

QString channelText(int channel)
{
    // Channels count from 0 in code and from 1 on screen: channel 0 reads as 1.
    return getText(1487) + QString::number(channel + 1);
}

void postModified(QObject *page)
{
    // The event queue takes ownership of the event, so it must be heap-allocated; the page handles
    // it later, not during this call.
    QCoreApplication::postEvent(page,
                                new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
}

void placeBelow(QWidget *window, QWidget *button)
{
    if (window && button)
        window->move(button->mapToGlobal(QPoint(0, button->height())));
}

int queryRecords(QWidget *page, void *loginHandle, const RecordQuery &query, bool defaults)
{
    ParamSelector selector = selectorFor();
    ParamQueryRequest request;
    request.paramId = query.paramId;
    request.selector = query.allChannels ? &selector : nullptr;
    request.headerSize = query.headerSize;
    request.headerCallback = query.header;
    request.itemSize = query.itemSize;
    request.itemCallback = query.item;
    request.user = query.user;
    const int result = defaults ? QKVAdapterQueryDefaultParam(loginHandle, &request)
                                : QKVAdapterQueryParam(loginHandle, &request);
    // Nothing here enables the page again after a later query succeeds.
    if (result != 0 && page)
        page->setEnabled(false);
    return result;
}

QByteArray joined(const QList<ByteRecord> &records)
{
    QByteArray bytes;
    for (const ByteRecord &r : records)
        bytes += r.bytes();
    return bytes;
}

int saveRecords(ParamDlg *page, quint32 paramId, ByteRecord *header, QList<ByteRecord> &items)
{
    const int itemSize = items.isEmpty() ? 0 : items.first().size();
    // Offsets below are multiples of one size, so mixed sizes return 1 before anything is sent.
    for (const ByteRecord &r : std::as_const(items)) {
        if (r.size() != itemSize)
            return 1;
    }
    QByteArray block = joined(items);
    const int result = page->sendEdits(paramId, header, block.data(), itemSize, int(items.size()));
    if (result == 0) {
        // Bytes that sendEdits changed in the block reach the records here; with 24-byte items,
        // record 2 starts at byte 48.
        for (int k = 0; k < items.size(); ++k)
            items[k].assign(block.mid(k * itemSize, itemSize));
    }
    return result;
}

} // namespace PageChannels
