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
    return getText(1487) + QString::number(channel + 1);
}

void postModified(QObject *page)
{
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
    RecordEdits &edits = page->edits();
    const QByteArray head =
        header ? edits.compose(paramId, RecordEdits::Header, header->bytes()) : QByteArray();
    QList<QByteArray> sent;
    QByteArray block;
    for (int k = 0; k < items.size(); ++k) {
        sent << edits.compose(paramId, k, items[k].bytes());
        block += sent.last();
    }
    ParamSetRequest request;
    request.paramId = paramId;
    request.header = header ? head.constData() : nullptr;
    request.items = block.isEmpty() ? nullptr : block.constData();
    request.itemCount = quint32(items.size());
    const int result = QKVAdapterSetParam(page->loginHandle(), &request);
    if (result != 0)
        return result;
    if (header) {
        header->assign(head);
        edits.saved(paramId, RecordEdits::Header, head);
    }
    for (int k = 0; k < items.size(); ++k) {
        items[k].assign(sent.at(k));
        edits.saved(paramId, k, sent.at(k));
    }
    return result;
}

int saveBlock(ParamDlg *page, quint32 paramId, const void *header, char *block, int itemSize,
              int count)
{
    const QByteArray items =
        page->edits().composeItems(paramId, QByteArray(block, itemSize * count), itemSize);
    ParamSetRequest request;
    request.paramId = paramId;
    request.header = header;
    request.items = items.constData();
    request.itemCount = quint32(count);
    const int result = QKVAdapterSetParam(page->loginHandle(), &request);
    if (result == 0) {
        // In place: a page may edit its block through pointers into it.
        std::memcpy(block, items.constData(), size_t(items.size()));
        page->edits().savedItems(paramId, items, itemSize);
    }
    return result;
}

} // namespace PageChannels
